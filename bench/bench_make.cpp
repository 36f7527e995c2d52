// The book compiler on a 300-page book: parsing, drawing every distinct word,
// breaking lines, paginating, compressing and writing the container. The
// per_page counter is the time per page.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/drive/png_write.h"
#include "tools/make/typeset.h"

namespace {

constexpr int PageCount = 300;

// A deterministic vocabulary of made-up words, so that the book has the
// many distinct words (and pictures) of a real one.
std::string Word(std::uint32_t& seed) {
  static const char* syllables[] = {"ka", "lo", "mer", "sti", "an", "de",  "ri", "vo",  "tul",
                                    "en", "sa", "pro", "li",  "ne", "gor", "a",  "ith", "um"};
  seed = seed * 1664525u + 1013904223u;
  const int n = 1 + int((seed >> 24) % 3);
  std::string w;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    w += syllables[(seed >> 20) % 18];
  }
  return w;
}

// One paragraph per page (short enough to fit one), a chapter heading every
// ten pages with an anchor, a contents page of page references.
std::string Source(const std::string& folder) {
  std::vector<std::uint32_t> paper(64 * 48);
  for (size_t i = 0; i < paper.size(); ++i) paper[i] = 0xF3EAD7 - std::uint32_t(i % 5);
  WritePng(folder + "/paper.png", paper.data(), 64, 48);
  std::ostringstream s;
  s << "title: Benchmark\nbackground: paper.png\ntransparent: #F3EAD7\n---\n";
  std::uint32_t seed = 7;
  for (int c = 0; c < 15; ++c) s << "Chapter " << c << " \\fill {page:c" << c << "}\n\n";
  for (int p = 0; p < PageCount - 1; ++p) {
    s << "\\pagebreak\n";
    if (p % 10 == 0) s << "# Chapter " << p / 10 << " {#c" << p / 10 << "}\n\n";
    for (int w = 0; w < (p % 10 == 0 ? 70 : 110); ++w) {
      const std::string word = Word(seed);
      s << (w % 17 == 3 ? "*" + word + "*" : word) << (w % 12 == 11 ? ". " : " ");
    }
    s << "\n\n";
  }
  return s.str();
}

void BM_CompileBook(benchmark::State& state) {
  char pattern[] = "/tmp/ql-bench-make-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string path = folder + "/book.qlt";
  std::ofstream(path) << Source(folder);
  size_t bytes = 0;
  int pages = 0;
  for (auto _ : state) {
    const BookSpec book = TypesetBook(ParseSourceFile(path));
    const std::vector<std::uint8_t> container = WriteBook(book);
    pages = static_cast<int>(book.Pages.size());
    bytes = container.size();
    benchmark::DoNotOptimize(container.data());
  }
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["per_page"] =
      benchmark::Counter(double(pages) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CompileBook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
