// DecompressBuffer against a plain libbz2 buffer-to-buffer decompression of
// the same stream, in one run. Throughput counts decompressed bytes.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <cstdint>
#include <vector>

#include "base/chunks.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

// Picture-like data: smooth runs of pixel words with some noise, about as
// compressible as the pictures of a book.
std::vector<uint8_t> PictureLike(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = 1;
  for (size_t i = 0; i < bytes; i += 4) {
    x = x * 1664525u + 1013904223u;
    uint8_t shade = static_cast<uint8_t>((i / 256) & 0xFF);
    v[i] = shade;
    if (i + 1 < bytes) v[i + 1] = static_cast<uint8_t>(shade ^ ((x >> 28) & 1));
    if (i + 2 < bytes) v[i + 2] = static_cast<uint8_t>(x >> 24);
    if (i + 3 < bytes) v[i + 3] = 0;
  }
  return v;
}

struct Stream {
  std::vector<uint8_t> packed;
  size_t size;
};

const Stream& Picture() {
  static const Stream s = [] {
    std::vector<uint8_t> data = PictureLike(512 * 1024);
    return Stream{CompressBuffer(data), data.size()};
  }();
  return s;
}

const Stream& Expanding() {  // expands far beyond the first guess
  static const Stream s = [] {
    std::vector<uint8_t> data(16u << 20, 'a');
    for (size_t i = 0; i < data.size(); i += 4096) data[i] = static_cast<uint8_t>(i >> 12);
    return Stream{CompressBuffer(data), data.size()};
  }();
  return s;
}

void Ours(benchmark::State& state, const Stream& s, size_t guess) {
  for (auto _ : state) {
    std::vector<uint8_t> out = DecompressBuffer(s.packed.data(), s.packed.size(), guess);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

// The library call alone, into a block already of the exact size.
void Plain(benchmark::State& state, const Stream& s) {
  std::vector<char> out(s.size);
  for (auto _ : state) {
    unsigned int n = static_cast<unsigned int>(out.size());
    int rc = BZ2_bzBuffToBuffDecompress(
        out.data(), &n, const_cast<char*>(reinterpret_cast<const char*>(s.packed.data())),
        static_cast<unsigned int>(s.packed.size()), 0, 0);
    if (rc != BZ_OK) state.SkipWithError("bzip2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

// The library call into a fresh block of the exact size each time (a caller
// must allocate its output; DecompressBuffer does not know the size ahead).
void PlainFresh(benchmark::State& state, const Stream& s) {
  for (auto _ : state) {
    std::vector<char> out(s.size);
    unsigned int n = static_cast<unsigned int>(out.size());
    int rc = BZ2_bzBuffToBuffDecompress(
        out.data(), &n, const_cast<char*>(reinterpret_cast<const char*>(s.packed.data())),
        static_cast<unsigned int>(s.packed.size()), 0, 0);
    if (rc != BZ_OK) state.SkipWithError("bzip2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

void BM_Picture_DecompressBuffer_Guess10x(benchmark::State& st) {
  Ours(st, Picture(), 10 * Picture().packed.size());
}
void BM_Picture_DecompressBuffer_Guess0(benchmark::State& st) { Ours(st, Picture(), 0); }
void BM_Picture_PlainLibbz2(benchmark::State& st) { Plain(st, Picture()); }
void BM_Expanding_DecompressBuffer_Guess10x(benchmark::State& st) {
  Ours(st, Expanding(), 10 * Expanding().packed.size());
}
void BM_Picture_PlainLibbz2_FreshBlock(benchmark::State& st) { PlainFresh(st, Picture()); }
void BM_Expanding_DecompressBuffer_Guess0(benchmark::State& st) { Ours(st, Expanding(), 0); }
void BM_Expanding_PlainLibbz2(benchmark::State& st) { Plain(st, Expanding()); }
void BM_Expanding_PlainLibbz2_FreshBlock(benchmark::State& st) { PlainFresh(st, Expanding()); }

}  // namespace

BENCHMARK(BM_Picture_DecompressBuffer_Guess10x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture_DecompressBuffer_Guess0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture_PlainLibbz2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picture_PlainLibbz2_FreshBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expanding_DecompressBuffer_Guess10x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expanding_DecompressBuffer_Guess0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expanding_PlainLibbz2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expanding_PlainLibbz2_FreshBlock)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
