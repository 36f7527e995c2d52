#include "layout/page_draw.h"

#include <algorithm>
#include <climits>
#include <string>

#include "base/text.h"

namespace {

// Positions are worked out in 64 bits and held within this range, so that
// indents, ascents and widths from a damaged book cannot overflow; anything
// this far out is off every surface anyway.
constexpr int64_t CoordLimit = int64_t{1} << 24;

int Coord(int64_t v) { return static_cast<int>(std::clamp(v, -CoordLimit, CoordLimit)); }

// Narrow linked pictures (buttons, small marks) are drawn like text pictures.
constexpr int NarrowPicture = 20;

const TAnchor* AnchorOf(const TViewItem& item, const TAnchors& anchors) {
  if (item.Style != PageRefStyle || item.Code >= anchors.size()) return nullptr;
  return &anchors[item.Code];
}

void DrawPicture(TSurface& surface, const TImageItem* image, uint8_t kind, const TStyle* style,
                 int x, int top, int width) {
  if (!surface.View || !image || !image->Image) return;
  const bool linked = style && !style->Link.empty();
  if (kind == skGif || (linked && width < NarrowPicture))
    image->Image->BlendTo(*surface.View, x, top, surface.TransparentColor, surface.Transparency);
  else
    image->Image->CopyTo(*surface.View, x, top);
}

}  // namespace

void DefaultRunOutput(plat::HDC dc, int x, int y, const char* text, int length,
                      const std::int32_t* advances) {
  plat::ExtTextOutA(dc, x, y, 0, nullptr, text, length, advances);
}

void TPageDrawer::DrawPageLines(int x0, int y0, TPage& page, int firstLine, int bottomMargin,
                                int columnWidth) {
  if (page.Lines.empty()) return;
  const size_t first = static_cast<size_t>(std::max(firstLine, 0));
  const int64_t limit = int64_t{Surface.Height()} - bottomMargin;
  int y = y0;
  for (size_t i = first; i < page.Lines.size(); ++i) {
    TLine& line = *page.Lines[i];
    if (int64_t{y} + line.Height >= limit) break;
    DrawLine(x0, line, y, columnWidth);
  }
}

void TPageDrawer::DrawLine(int x0, TLine& line, int& y, int columnWidth) {
  const int64_t w = columnWidth;
  int64_t x = int64_t{x0} + line.LeftIndent;
  line.CalcWidth(Book, &Surface);
  switch (line.Align) {
    case laRight: x = int64_t{x0} + w - line.RightIndent - line.Width; break;
    case laCentre:
      x = int64_t{x0} + line.LeftIndent +
          (w - (int64_t{line.Width} + line.LeftIndent + line.RightIndent)) / 2;
      break;
    case laJustify:
      SpreadSpaces(line.Items, Coord(w - line.Width - line.RightIndent - line.LeftIndent), Book,
                   &Surface);
      break;
    default:  // left, and any value above 3
      break;
  }
  const int baseline = Coord(int64_t{y} + line.Ascent);
  for (auto& item : line.Items) {
    DrawItem(*item, Coord(x), baseline);
    x = std::clamp(x + ItemWidth(*item, Book, &Surface) - ItemOverhang(*item, Book), -CoordLimit,
                   CoordLimit);
  }
  FlushRun();
  y = Coord(int64_t{baseline} + line.Descent);
}

void SpreadSpaces(TViewItems& items, int extra, const TBookTables& book, TSurface* surface) {
  if (extra <= 0 || items.size() < 2) return;
  // Handing out one pixel per space per pass, left to right, until the
  // extra is used up comes to: every space gets extra / spaces, and the
  // first extra % spaces get one more. Worked out directly, so a huge
  // extra costs no more than a small one.
  const size_t last = items.size() - 1;
  int64_t spaces = 0;
  for (size_t i = 0; i < last; ++i)
    if (IsChar(*items[i], book, icSpace)) ++spaces;
  if (spaces == 0) return;
  const int64_t share = extra / spaces;
  int64_t more = extra % spaces;
  for (size_t i = 0; i < last; ++i) {
    TViewItem& item = *items[i];
    if (!IsChar(item, book, icSpace)) continue;
    int64_t widened = int64_t{ItemWidth(item, book, surface)} + share;
    if (more > 0) {
      ++widened;
      --more;
    }
    item.CachedWidth = static_cast<int32_t>(std::min<int64_t>(widened, CoordLimit));
  }
}

void TPageDrawer::DrawItem(TViewItem& item, int x, int y) {
  int top = Coord(int64_t{y} - ItemAscent(item, Book, &Surface));
  // A code-0 item sits at the surface's origin whatever the margins: the
  // cover picture fills the page this way.
  if (item.Style != PageRefStyle && item.Code == 0) {
    x = 0;
    top = 0;
  }
  // A page reference whose anchor does not exist shows nothing and links
  // nowhere.
  const TAnchor* anchor = AnchorOf(item, Book.Anchors);
  if (anchor) Surface.TextOut(IntToText(anchor->Page), x, top);

  const TStyle* style = Book.Styles.Get(item.Style);
  const uint8_t kind = style ? style->Kind : skNone;
  if (kind == skSpace) {
    if (item.Code == icZeroMark || item.Code == icBlankSpace) return;  // no ink, no link
    if (Surface.CurrentStyle() == item.Style)
      AppendToRun(item, x, top);
    else
      FlushRun();
  } else if (kind == skChar || kind == skGif) {
    DrawPicture(Surface, ItemImage(item, Book), kind, style, x, top,
                ItemWidth(item, Book, &Surface));
  }

  const bool linked = (style && !style->Link.empty()) || anchor;
  if (linked && Surface.LinkMap) {
    const int right = Coord(int64_t{x} + ItemWidth(item, Book, &Surface));
    const int bottom = Coord(int64_t{top} + ItemHeight(item, Book, &Surface));
    Surface.LinkMap->FillRect(x, top, right, bottom, reinterpret_cast<std::uintptr_t>(&item));
  }
}

void TPageDrawer::AppendToRun(TViewItem& item, int x, int top) {
  const char c = static_cast<char>(item.Code & 0xFF);
  if (Run.RunLength > 0 && Run.RunLength < RunCapacity && item.Style == Run.RunStyle &&
      top == Run.RunTop) {
    Run.Chars[Run.RunLength] = c;
    Run.Advances[Run.RunLength - 1] = x - Run.LastX;
    Run.LastX = x;
    ++Run.RunLength;
  } else {
    // A full run is flushed and the character starts the next one.
    FlushRun();
    Run.RunX = Run.LastX = x;
    Run.RunTop = top;
    Run.RunStyle = item.Style;
    Run.Chars[0] = c;
    Run.RunLength = 1;
  }
  Run.LastWidth = ItemWidth(item, Book, &Surface);
}

void TPageDrawer::FlushRun() {
  if (Run.RunLength == 0) return;
  Surface.SelectStyle(Run.RunStyle, Book.Styles);
  Run.Advances[Run.RunLength - 1] = Run.LastWidth;
  Surface.SettleUnderText(Run.RunX, Run.RunTop, Run.Chars.data(), Run.RunLength,
                          Run.Advances.data());
  if (Output)
    Output(Surface.DC(), Run.RunX, Run.RunTop, Run.Chars.data(), Run.RunLength,
           Run.Advances.data());
  else
    DefaultRunOutput(Surface.DC(), Run.RunX, Run.RunTop, Run.Chars.data(), Run.RunLength,
                     Run.Advances.data());
  Run.RunX = Run.RunTop = Run.LastX = -1;
  Run.RunLength = 0;
}
