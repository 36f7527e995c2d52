// The in-memory book: header, pages, the stream the book came from, and the
// current page, with page turning one by one or spread by spread.
//
// Only the pages on screen hold lines: CurrentPage and NextPage load a page
// on first use (LoadPage, book/loader.h), SetPage drops the lines of the
// pages that were on screen when it moves elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/book_header.h"
#include "layout/book_tables.h"
#include "layout/page_model.h"

class TFile;

// The header record: Raw as read, and the fields (base/book_header.h)
// decoded from it. Image numbers (BackgroundImage, FirstDigitImage) are as
// stored; whoever draws them checks them against the book's pictures.
// LoadBook has checked the geometry (see CheckGeometry in book/loader.h)
// before any user sees the header.
struct TBookHeader : TBookHeaderFields {
  static constexpr int32_t RawSize = HeaderAt::Size;
  std::array<uint8_t, RawSize> Raw{};

  // Fills every field from Raw.
  void Decode() { DecodeHeader(Raw.data(), *this); }
};

class TBook {
 public:
  TBookHeader Header;
  TBookTables Tables;             // styles, pictures and anchors the pages' items refer to
  TPages Pages;                   // page index = position
  std::unique_ptr<TFile> Source;  // the container; pages are read from it later
  int32_t Current = 0;
  std::function<void()> OnPageChange;  // after Current has changed
  std::function<void()> OnPastEnd;     // a page beyond the last was asked for

  TBook();
  ~TBook();
  TBook(const TBook&) = delete;
  TBook& operator=(const TBook&) = delete;

  // Empties the book's style table back to its presets and frees every
  // picture; also drops the anchors, the pages and the source, so that a book that
  // failed to load holds nothing half-read. Current is left alone (SetPage
  // copes with a Current beyond the end).
  void Clear();

  // The page at Current, its lines loaded first if need be. On a book
  // without pages (LoadBook refuses those, but a bare TBook has none) or
  // with Current out of range this is an empty page that belongs to the book.
  TPage& CurrentPage();
  // The page after Current, loaded first if need be; nullptr when Current is
  // the last page (or out of range).
  TPage* NextPage();
  int32_t CurrentIndex() const { return Current; }
  int32_t PageCount() const { return static_cast<int32_t>(Pages.size()); }

  // Moves to page n: nothing on a book without pages; n below 0 counts as 0;
  // n beyond the last page raises OnPastEnd and changes nothing; n equal to
  // Current does nothing. Otherwise the pages on screen (Current and the one
  // after it) and those read ahead are unloaded, except those of the new
  // view (n and n + 1), Current := n, and OnPageChange is raised.
  void SetPage(int32_t n);
  // Reads the lines of the view GoNext would show (one page, or the two of
  // a spread) before they are asked for, so that turning to it does not
  // wait for its records. SetPage unloads them again unless it moves to
  // them. A page that cannot be read shows empty either way.
  void ReadAhead();
  // Two pages at a time when IsTwoPage and IsPastFirst, else one.
  void GoNext();
  // Two pages back when IsTwoPage and Current > FirstPairPage, else one.
  void GoPrevious();

  // Derived from the header on every call; the arithmetic is done in 64 bits
  // so that no header value can overflow it.
  int32_t ColumnWidth() const;  // BookWidth - LeftMargin - RightMargin
  bool IsTwoPage() const;       // 2 * ColumnWidth < BookWidth
  bool IsPastFirst() const;     // Current >= FirstPairPage
  // p - 1 when p - FirstPairPage is odd, else p (so SpreadStart(0) is -1 with
  // FirstPairPage 1); independent of IsTwoPage.
  int32_t SpreadStart(int32_t p) const;
  // x of the right page's text column: BookWidth - (ColumnWidth + LeftMargin).
  int32_t RightColumnX() const;

 private:
  TPage& Ready(TPage& page);
  void UnloadAt(int32_t p);
  TPage Blank;                 // what CurrentPage gives when there is no page to give
  std::vector<int32_t> Ahead;  // pages ReadAhead loaded
  TLineStore Spare;            // lines and items of pages unloaded, for the next read
};
