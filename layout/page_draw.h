// Page drawing: stacks a page's lines down the current text surface, places
// each line's items by its alignment, draws pictures at once and collects
// characters into text runs output with explicit advances, and records every
// linked item's rectangle in the surface's link map (cells hold the item's
// address).
#pragma once

#include <cstdint>
#include <functional>

#include "layout/page_model.h"
#include "platform/api.h"

// Draws the page's lines from firstLine on, the first with its top at y0,
// into a column starting at x0 and columnWidth wide. A line is drawn only
// when it ends above the surface height less bottomMargin; the first line
// that does not is not drawn, nor any after it.
void DrawPageLines(int x0, int y0, TPage& page, int firstLine, int bottomMargin, int columnWidth);
// Draws one line whose top is at y and moves y to the top of the next line.
void DrawLine(int x0, TLine& line, int& y, int columnWidth);
// Hands extra pixels to the line's spaces (code 32), one at a time left to
// right, cycling, never to the last item. The widths stay in the items'
// caches.
void SpreadSpaces(TViewItems& items, int extra);
// Draws one item with pen position x on baseline y.
void DrawItem(TViewItem& item, int x, int y);

// The process-wide text run: characters of one style sharing a top, drawn by
// one device call when the run is flushed. A run holds at most kRunCapacity
// characters; a longer one is flushed and continued.
constexpr int kRunCapacity = 256;
void AppendToRun(TViewItem& item, int x, int top);
void FlushRun();

// Where a flushed run goes: by default plat::ExtTextOutA on the surface's
// context with no options and no clipping. Tests put an observer here (and
// may forward to the default). Returns the previous output.
using TRunOutput = std::function<void(plat::HDC dc, int x, int y, const char* text, int length,
                                      const std::int32_t* advances)>;
TRunOutput SetRunOutput(TRunOutput output);
void DefaultRunOutput(plat::HDC dc, int x, int y, const char* text, int length,
                      const std::int32_t* advances);
