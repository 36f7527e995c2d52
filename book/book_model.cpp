#include "book/book_model.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/streams.h"
#include "layout/anchors.h"
#include "book/loader.h"
#include "gfx/book_images.h"
#include "styles/styles.h"

namespace {

// Results are held at the 32-bit limits instead of wrapping, so a huge step or margin cannot
// change sign.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

TBook::TBook() = default;
TBook::~TBook() = default;

void TBook::Clear() {
  Tables.Clear();
  Pages.clear();
  Ahead.clear();
  Spare = TLineStore();
  Source.reset();
}

TPage& TBook::Ready(TPage& page) {
  if (page.Unloaded) {
    if (Source) {
      LoadPage(page, *Source, TLoadLimits().MaxPageChunk, &Spare);
    } else {
      page.Lines.clear();
      page.Unloaded = 0;
    }
  }
  return page;
}

TPage& TBook::CurrentPage() {
  if (Current < 0 || Current >= PageCount() || !Pages[static_cast<size_t>(Current)]) {
    // Callers get a reference they can write to, so lines left in Blank are cleared each time.
    Blank.Lines.clear();
    return Blank;
  }
  return Ready(*Pages[static_cast<size_t>(Current)]);
}

TPage* TBook::NextPage() {
  if (Current < 0 || Current + 1 >= PageCount()) return nullptr;
  TPage* next = Pages[static_cast<size_t>(Current) + 1].get();
  return next ? &Ready(*next) : nullptr;
}

void TBook::SetPage(int32_t n) {
  if (Pages.empty()) return;
  if (n < 0) n = 0;
  const int32_t last = PageCount() - 1;
  if (n > last) {
    if (OnPastEnd) OnPastEnd();
    return;
  }
  if (Current < 0 || Current > last) Current = 0;
  if (n == Current) return;
  // The pages left are unloaded; those of the new view (read ahead, or
  // one page of the old view again) stay as they are.
  auto leave = [&](int32_t p) {
    if (p != n && p != n + 1) UnloadAt(p);
  };
  leave(Current);
  leave(Current + 1);
  for (const int32_t p : Ahead) leave(p);
  Ahead.clear();
  Current = n;
  if (OnPageChange) OnPageChange();
}

void TBook::UnloadAt(int32_t p) {
  if (p >= 0 && p < PageCount() && Pages[static_cast<size_t>(p)])
    Pages[static_cast<size_t>(p)]->Unload(&Spare);
}

void TBook::ReadAhead() {
  if (Current < 0 || Current >= PageCount()) return;
  const int64_t step = IsTwoPage() && IsPastFirst() ? 2 : 1;
  const int64_t next = int64_t{Current} + step;
  const int64_t end = IsTwoPage() && next >= Header.FirstPairPage ? next + 2 : next + 1;
  for (int64_t p = next; p < end && p < PageCount(); ++p) {
    TPage* page = Pages[static_cast<size_t>(p)].get();
    if (!page || !page->Unloaded) continue;
    Ready(*page);
    Ahead.push_back(static_cast<int32_t>(p));
  }
}

void TBook::GoNext() {
  const int64_t step = IsTwoPage() && IsPastFirst() ? 2 : 1;
  SetPage(Clamp32(int64_t{Current} + step));
}

void TBook::GoPrevious() {
  // The test is strict so that the first pair steps back by one: with FirstPairPage 1, page 3 goes
  // to 1 and page 1 to 0.
  const int64_t step = IsTwoPage() && Current > Header.FirstPairPage ? 2 : 1;
  SetPage(Clamp32(int64_t{Current} - step));
}

int32_t TBook::ColumnWidth() const {
  return Clamp32(int64_t{Header.BookWidth} - Header.LeftMargin - Header.RightMargin);
}

bool TBook::IsTwoPage() const { return 2 * int64_t{ColumnWidth()} < int64_t{Header.BookWidth}; }

bool TBook::IsPastFirst() const { return Current >= Header.FirstPairPage; }

int32_t TBook::SpreadStart(int32_t p) const {
  const int64_t distance = int64_t{p} - Header.FirstPairPage;
  // Compared with 0, not 1, because an odd negative distance leaves -1.
  return distance % 2 != 0 ? Clamp32(int64_t{p} - 1) : p;
}

int32_t TBook::RightColumnX() const {
  // With width 680 and margins 20 and 360 the column is 300 wide and x is 680 - 320 = 360.
  return Clamp32(int64_t{Header.BookWidth} - (int64_t{ColumnWidth()} + Header.LeftMargin));
}
