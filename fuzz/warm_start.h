// What a fuzz target does once, before its first input: the work thread
// pool is made and fontconfig is started (by drawing a small book with a
// line of text). Both keep memory for the life of the process; made inside
// a run, they would end it with more allocations than frees, and libFuzzer
// would stop to look for a leak. (A pool thread's first picture still keeps
// its decoder's memory; fontconfig's start-up blocks, which the leak
// checker finds no pointer to, are suppressed in fuzz/lsan.supp.)
#pragma once

#include <cstddef>
#include <memory>

#include "base/parallel.h"
#include "base/streams.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "tests/book/draw_book.h"
#include "tools/bookwriter/bookwriter.h"

namespace fuzzinput {

inline void WarmStart() {
  ParallelFor(64, [](std::size_t) {});
  TBook book;
  LoadBookFrom(book, std::make_unique<TMemFile>(WriteBook(MakeSmallBook(1))), {});
  DrawEveryPage(book, 1, 96, false);
  book.Clear();
}

}  // namespace fuzzinput
