// Compiles the fuzzer's bytes as a book source in-process. A source the
// book cannot hold fails with TSourceError (that is the compiler's only way
// to refuse a source); any other exception, a crash, a sanitizer report, a
// leak or a hang is a finding.
//
// Two depths, chosen by QUILLET_FUZZ_MARKUP:
//   explore     parse and lay out only: the compiler's own work, which is
//               what mutated sources reach into, several times faster than
//               the round trip. The fuzz step's long run uses it.
//   (default)   the whole round trip: also the pictures' records, the
//               container written in memory, and the book through
//               quillet-check, which runs the reader's loader over it and
//               every page: the compiler never writes a book the reader
//               refuses. Writing compresses every picture and then the
//               images chunk of compressed pictures again, which alone costs
//               bzip2 several milliseconds a book, so the fuzz step runs this
//               depth once over every input the exploring run kept, and
//               over the seeds. A finding of either depth reproduces at the
//               default.
//
// Pictures resolve against a scratch folder made once per process, holding
// a few small PNG files (a.png, wide.png, tall.png); any other name fails to
// load, which must be a clean source error as well.
//
// The type sizes are capped (MaxPoints): the work of a run grows with the
// pixels of its word pictures, which are compressed one stream each, and a
// source asking for 72-point text would spend its run in the compressor.
// Every other setting is kept as parsed, so the sizes below the cap, the
// page geometry and its errors are all still reached.
//
// A picture compressed for an earlier input is not compressed again
// (fuzz/record_cache.h), nor a word shaped again (tools/make/shape_memo.h):
// the book is byte for byte what the compiler makes, and a finding run alone
// starts from the caches the warm-up books (WarmUp) leave, as every run does.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/drive/png_write.h"
#include "base/streams.h"
#include "book/book_model.h"
#include "base/book_error.h"
#include "book/loader.h"
#include "fuzz/record_cache.h"
#include "tools/bookwriter/bookwriter.h"
#include "tools/check/check.h"
#include "tools/make/markup.h"
#include "tools/make/shape_memo.h"
#include "tools/make/typeset.h"

namespace {

// Longer sources only repeat what short ones reach, and each word becomes
// a drawn picture: keep one run to a few milliseconds.
constexpr size_t MaxSource = 4096;
// Small type keeps the word pictures small: their pixels are what the
// drawing, the compressor and the loader spend their time on.
constexpr std::int32_t MaxPoints = 5;
constexpr std::int32_t MinPoints = 4;  // the smallest size a source may set

// Removed when the process ends normally; a crashed run leaves it in /tmp.
struct TScratch {
  std::string Dir;
  TScratch() {
    char name[] = "/tmp/fuzz_markup.XXXXXX";
    if (!mkdtemp(name)) {
      std::perror("fuzz_markup: mkdtemp");
      std::abort();
    }
    Dir = name;
    // Books written here are only read back: the smallest bzip2 block size
    // decodes quickest (the reader takes any).
    SetDefaultBlockSize(1);
    Picture("a.png", 8, 6, 0x336699);
    Picture("wide.png", 4000, 2, 0xCC0000);
    Picture("tall.png", 2, 4000, 0x00CC00);
  }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  void Picture(const std::string& name, int w, int h, std::uint32_t colour) const {
    const std::vector<std::uint32_t> pixels(size_t(w) * size_t(h), colour);
    if (!WritePng(Dir + "/" + name, pixels.data(), w, h)) std::abort();
  }
};

const TScratch& Scratch() {
  static const TScratch scratch;
  return scratch;
}

// Made before the first input (see fuzz/record_cache.h). A word picture at
// the capped sizes is a few hundred pixels; a column-wide line some ten
// thousand.
fuzzinput::TRecordCache& Records() {
  static fuzzinput::TRecordCache records(4096, 16384);
  return records;
}

// The words of a run shaped once for the process (tools/make/shape_memo.h),
// made before the first input; a word longer than the room is shaped
// afresh for every input.
TShapeMemo& Shapes() {
  static TShapeMemo shapes(8192, 32);
  return shapes;
}

// Set from QUILLET_FUZZ_MARKUP before the first input; the warm-up books
// always take the round trip.
bool Explore = false;

// Compiles text as a book source and, unless exploring, writes and checks
// the book; false when the source is refused (TSourceError, whose message
// goes to refusal if given).
bool CompileAndCheck(const std::string& text, bool roundTrip, std::string* refusal = nullptr) {
  const std::string& folder = Scratch().Dir;
  std::vector<std::uint8_t> bytes;
  try {
    TDocument doc = ParseSource(text, "fuzz.qlt", folder);
    TBookSettings& s = doc.Settings;
    for (std::int32_t* points : {&s.FontSize, &s.HeadingSize, &s.NumberSize})
      *points = std::min(*points, MaxPoints);
    TCompileOptions options;
    options.Shapes = &Shapes();
    BookSpec book = TypesetBook(doc, options);
    if (!roundTrip) return true;
    Records().Fill(book);
    bytes = WriteBook(book);
  } catch (const TSourceError& e) {
    if (refusal) *refusal = e.what();
    return false;
  }
  // quillet-check runs the reader's own loader over the book and every page
  // (its "loader" problems), so a clean report is also the reader's word.
  const TCheckReport report = CheckBook(bytes);
  if (!report.Clean()) {
    std::fprintf(stderr, "%s", FormatReport("compiled book", report).c_str());
    std::abort();
  }
  return true;
}

// A book at each capped size with every printable ASCII character in each
// face the body, the headings and the code use. The fonts keep each glyph
// they draw for the process; a run that draws a glyph for the first time
// ends with more allocations than frees, and libFuzzer then runs it again
// and scans the heap for a leak. Drawn here first, the common glyphs never
// cost that.
void WarmUp() {
  std::string text, code;
  for (char c = 33; c < 127; ++c) {
    if (c % 6 == 0) text += ' ', code += ' ';  // words short enough for any column
    if (std::ispunct(static_cast<unsigned char>(c))) text += '\\';
    text += c;
    code += c;
  }
  for (std::int32_t points = MinPoints; points <= MaxPoints; ++points) {
    const std::string size = std::to_string(points);
    const std::string source = "font-size: " + size + "\nheading-size: " + size +
                               "\nnumber-size: " + size + "\n---\n# " + text + "\n\n## " + text +
                               "\n\n" + text + " *" + text + "* **" + text + "** ***" + text +
                               "***\n\n    " + code + "\n";
    std::string refusal;
    if (!CompileAndCheck(source, true, &refusal)) {
      std::fprintf(stderr, "fuzz_markup: the warm-up book is refused: %s\n", refusal.c_str());
      std::abort();
    }
  }
}

}  // namespace

// One thread: ParallelFor would otherwise start its helpers afresh for
// every input, and each new thread builds its bzip2 work blocks again; the
// compiler's bytes do not depend on the number of threads, and the other
// two targets still run the loader on two.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUILLET_THREADS", "1", 1);
  const char* depth = std::getenv("QUILLET_FUZZ_MARKUP");
  Explore = depth && std::string_view(depth) == "explore";
  Records();
  Shapes();
  WarmUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MaxSource) return 0;
  CompileAndCheck(std::string(reinterpret_cast<const char*>(data), size), !Explore);
  return 0;
}
