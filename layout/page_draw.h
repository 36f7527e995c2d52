// Page drawing: TPageDrawer stacks a page's lines down the text surface it
// is given, places each line's items by its alignment, draws pictures at
// once and collects characters into text runs output with explicit
// advances, and records every linked item's rectangle in the surface's
// link map (cells hold the item's address). Text is measured on the same
// surface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "gfx/text_surface.h"
#include "layout/page_model.h"
#include "platform/api.h"

// Where a flushed run goes: by default plat::ExtTextOutA on the surface's
// context with no options and no clipping. Tests put an observer here (and
// may forward to the default).
using TRunOutput = std::function<void(plat::HDC dc, int x, int y, const char* text, int length,
                                      const std::int32_t* advances)>;
void DefaultRunOutput(plat::HDC dc, int x, int y, const char* text, int length,
                      const std::int32_t* advances);

// Hands extra pixels to the line's spaces (code 32), one at a time left to
// right, cycling, never to the last item. The widths, measured on surface,
// stay in the items' caches.
void SpreadSpaces(TViewItems& items, int extra, const TBookTables& book, TSurface* surface);

class TPageDrawer {
 public:
  // A run holds at most RunCapacity characters; a longer one is flushed
  // and continued.
  static constexpr int RunCapacity = 256;

  // Draws the items of the book whose tables are given onto surface.
  TPageDrawer(TSurface& surface, const TBookTables& book) : Surface(surface), Book(book) {}
  // Flushes the run left open.
  ~TPageDrawer() { FlushRun(); }
  TPageDrawer(const TPageDrawer&) = delete;
  TPageDrawer& operator=(const TPageDrawer&) = delete;

  // Draws the page's lines from firstLine on, the first with its top at y0,
  // into a column starting at x0 and columnWidth wide. A line is drawn only
  // when it ends above the surface height less bottomMargin; the first line
  // that does not is not drawn, nor any after it.
  void DrawPageLines(int x0, int y0, TPage& page, int firstLine, int bottomMargin, int columnWidth);
  // Draws one line whose top is at y and moves y to the top of the next line.
  void DrawLine(int x0, TLine& line, int& y, int columnWidth);
  // Draws one item with pen position x on baseline y.
  void DrawItem(TViewItem& item, int x, int y);

  // The text run: characters of one style sharing a top, drawn by one
  // device call when the run is flushed.
  void AppendToRun(TViewItem& item, int x, int top);
  void FlushRun();

  // Where flushed runs go; empty: DefaultRunOutput.
  TRunOutput Output;

 private:
  struct TTextRun {
    std::array<char, RunCapacity> Chars{};
    std::array<std::int32_t, RunCapacity> Advances{};
    std::uint16_t RunStyle = 0;
    int RunX = -1;
    int RunTop = -1;
    int LastX = -1;
    int RunLength = 0;
    int LastWidth = 0;
  };

  TSurface& Surface;
  const TBookTables& Book;
  TTextRun Run;
};
