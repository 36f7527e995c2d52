// Draws every page of a loaded book as the reader would (left column, and
// the right-hand page of a spread), on an off-screen surface with a link
// map. Used by the damaged-book tests and the fuzz target: whatever a book
// holds, drawing it must stay inside its buffers.
#pragma once

#include "book/book_model.h"
#include "gfx/link_map.h"
#include "gfx/text_surface.h"
#include "layout/page_draw.h"

// maxSide bounds the surface (drawing clips what lies beyond it) and clear
// false draws each page over the last, so that a fuzz run spends its time in
// the code rather than in filling pixels.
inline void DrawEveryPage(TBook& book, int maxPages = 1 << 30, int maxSide = 1 << 30,
                          bool clear = true) {
  const TBookHeader& h = book.Header;
  const int width = h.BookWidth < maxSide ? h.BookWidth : maxSide;
  const int height = h.BookHeight < maxSide ? h.BookHeight : maxSide;
  TSurface surface(width, height);
  T2D links(width, height);
  surface.LinkMap = &links;
  surface.Transparency = h.ImageTransparency;
  surface.TransparentColor = uint32_t{h.ImageTransparentColor[0]} |
                             uint32_t{h.ImageTransparentColor[1]} << 8 |
                             uint32_t{h.ImageTransparentColor[2]} << 16;
  const int pages = book.PageCount() < maxPages ? book.PageCount() : maxPages;
  for (int p = 0; p < pages; ++p) {
    book.SetPage(p);
    if (clear) surface.View->Clear(0x00FFFFFF);
    TPageDrawer drawer(surface, book.Tables);
    drawer.DrawPageLines(h.LeftMargin, h.TopMargin, book.CurrentPage(), 0, h.BottomMargin,
                         book.ColumnWidth());
    if (TPage* next = book.NextPage(); next && book.IsTwoPage())
      drawer.DrawPageLines(book.RightColumnX(), h.TopMargin, *next, 0, h.BottomMargin,
                           book.ColumnWidth());
  }
}
