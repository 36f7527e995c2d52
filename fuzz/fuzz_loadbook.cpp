// Loads a book from the fuzzer's bytes (a container, or its parts to be
// compressed first: fuzz/loadbook_input.h) and draws its first pages on a
// small off-screen surface. A damaged book may fail with BookError; anything else
// (a crash, a sanitizer report, a leak, a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "fuzz/fuzz_limits.h"
#include "fuzz/loadbook_input.h"
#include "fuzz/warm_start.h"
#include "tests/book/draw_book.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzinput::WarmStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TLoadLimits limits = fuzzinput::FuzzLimits();
  if (size == 0) return 0;
  std::vector<uint8_t> assembled;
  const uint8_t* book_bytes = data + 1;
  size_t book_size = size - 1;
  if (data[0] & 1) {
    assembled = fuzzinput::Assemble(data + 1, size - 1);
    book_bytes = assembled.data();
    book_size = assembled.size();
  }
  TBook book;
  try {
    LoadBookFrom(book,
                 std::make_unique<TPtrFile>(static_cast<const void*>(book_bytes),
                                            static_cast<int32_t>(book_size)),
                 {}, limits);
  } catch (const BookError&) {
    return 0;
  }
  // A few pages on a small surface: each run stays well under a millisecond
  // for inputs of a few KiB, and drawing clips the rest of a page as the
  // window's edge does.
  DrawEveryPage(book, 4, 96, false);
  book.Clear();
  return 0;
}
