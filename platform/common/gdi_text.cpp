// Text measurement and output with the context's selected font.
//
// A run's cell has its top-left corner at the given point; the baseline lies
// `ascent` rows lower. Glyph coverage mixes the text colour into the pixels
// (the spare byte is kept); a transparent background leaves every other pixel
// alone, an opaque one first fills the run's cell with white, the default
// background colour. Underline and strike-out are solid bands across the whole
// run: from the start point to the start plus the sum of the advances.
#include <algorithm>

#include "platform/fonts.h"
#include "platform/common/gdi_objects.h"

namespace plat::detail {

namespace {

constexpr std::uint32_t EtoClipped = 4;  // ExtTextOutA: clip to the rectangle given

struct Ink {
  std::uint8_t b, g, r;
};
Ink InkOf(COLORREF c) {
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
          static_cast<std::uint8_t>(c)};
}

// Half-open box in target coordinates; 64-bit so that far-off pen positions
// never overflow.
struct Box {
  std::int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
  Box Intersect(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  Box Union(const Box& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
            std::max(bottom, o.bottom)};
  }
};

std::uint8_t Mix(std::uint8_t target, std::uint8_t ink, unsigned a) {
  return static_cast<std::uint8_t>((target * (255 - a) + ink * a + 127) / 255);
}

void BlendGlyph(const PixelSpan& px, const Box& clip, std::int64_t gx, std::int64_t gy,
                const Glyph& g, Ink ink) {
  const Box box = Box{gx, gy, gx + g.width, gy + g.rows}.Intersect(clip);
  if (box.Empty()) return;
  const int columns = static_cast<int>(box.right - box.left);
  for (std::int64_t y = box.top; y < box.bottom; ++y) {
    const std::uint8_t* cover =
        g.coverage.data() + static_cast<std::size_t>((y - gy) * g.width + (box.left - gx));
    auto* p = reinterpret_cast<std::uint8_t*>(px.Row(static_cast<int>(y)) + box.left);
    for (int i = 0; i < columns; ++i, p += 4) {
      const unsigned a = cover[i];
      if (a == 0) continue;
      if (a == 255) {
        p[0] = ink.b, p[1] = ink.g, p[2] = ink.r;
      } else {
        p[0] = Mix(p[0], ink.b, a), p[1] = Mix(p[1], ink.g, a), p[2] = Mix(p[2], ink.r, a);
      }
    }
  }
}

void FillBox(const PixelSpan& px, const Box& clip, const Box& area, Ink ink) {
  const Box box = area.Intersect(clip);
  if (box.Empty()) return;
  const int columns = static_cast<int>(box.right - box.left);
  for (std::int64_t y = box.top; y < box.bottom; ++y) {
    auto* p = reinterpret_cast<std::uint8_t*>(px.Row(static_cast<int>(y)) + box.left);
    for (int i = 0; i < columns; ++i, p += 4) p[0] = ink.b, p[1] = ink.g, p[2] = ink.r;
  }
}

std::int64_t RunWidth(SizedFace& face, const std::uint8_t* text, int length,
                      const std::int32_t* advances) {
  std::int64_t width = 0;
  for (int i = 0; i < length; ++i) width += advances ? advances[i] : face.Advance(text[i]);
  return width;
}

// What a run from (x, y), the cell's top-left corner, changes: its cell
// when the background is filled, else only the glyphs and lines drawn (a
// run of spaces changes nothing). Not yet cut to the pixels.
Box RunInk(const DcRec& dc, SizedFace& face, int x, int y, const std::uint8_t* text, int length,
           const std::int32_t* advances) {
  const FontMetrics& m = face.Metrics();
  const std::int64_t baseline = static_cast<std::int64_t>(y) + m.ascent;
  const std::int64_t width = RunWidth(face, text, length, advances);
  const std::int64_t runLeft = std::min<std::int64_t>(x, x + width);
  const std::int64_t runRight = std::max<std::int64_t>(x, x + width);
  Box drawn{0, 0, 0, 0};
  if (dc.bkMode == OPAQUE) drawn = {runLeft, y, runRight, baseline + m.descent};
  std::int64_t pen = x;
  for (int i = 0; i < length; ++i) {
    const Glyph& g = face.GlyphOf(text[i]);
    if (g.width > 0)
      drawn = drawn.Union(
          {pen + g.left, baseline - g.top, pen + g.left + g.width, baseline - g.top + g.rows});
    pen += advances ? advances[i] : g.advance;
  }
  const FontDescription& fd = dc.font->description;
  if (fd.underline) {
    const std::int64_t top = baseline + m.underlineTop;
    drawn = drawn.Union({runLeft, top, runRight, top + m.underlineThickness});
  }
  if (fd.strikeOut) {
    const std::int64_t top = baseline + m.strikeTop;
    drawn = drawn.Union({runLeft, top, runRight, top + m.strikeThickness});
  }
  return drawn;
}

// Draws `length` characters from (x, y), the cell's top-left corner, each
// followed by its advance (the font's own when `advances` is null).
bool DrawRun(DcRec& dc, int x, int y, const char* chars, int length, const std::int32_t* advances,
             const Rect* clipRect) {
  if (length < 0 || (length > 0 && !chars)) return false;
  SizedFace* face = dc.font ? dc.font->Face() : nullptr;
  const PixelSpan px = DrawingPixels(dc);
  if (px.Empty()) return false;
  if (!face || length == 0) return true;

  Box clip{0, 0, px.width, px.height};
  if (clipRect)
    clip = clip.Intersect({clipRect->left, clipRect->top, clipRect->right, clipRect->bottom});
  const auto* text = reinterpret_cast<const std::uint8_t*>(chars);
  const FontMetrics& m = face->Metrics();
  const Ink ink = InkOf(dc.textColor);
  const std::int64_t baseline = static_cast<std::int64_t>(y) + m.ascent;
  const std::int64_t width = RunWidth(*face, text, length, advances);
  const std::int64_t runLeft = std::min<std::int64_t>(x, x + width);
  const std::int64_t runRight = std::max<std::int64_t>(x, x + width);
  if (dc.bkMode == OPAQUE)
    FillBox(px, clip, {runLeft, y, runRight, baseline + m.descent}, Ink{0xFF, 0xFF, 0xFF});
  std::int64_t pen = x;
  for (int i = 0; i < length; ++i) {
    const Glyph& g = face->GlyphOf(text[i]);
    if (g.width > 0) BlendGlyph(px, clip, pen + g.left, baseline - g.top, g, ink);
    pen += advances ? advances[i] : g.advance;
  }
  const FontDescription& fd = dc.font->description;
  if (fd.underline) {
    const std::int64_t top = baseline + m.underlineTop;
    FillBox(px, clip, {runLeft, top, runRight, top + m.underlineThickness}, ink);
  }
  if (fd.strikeOut) {
    const std::int64_t top = baseline + m.strikeTop;
    FillBox(px, clip, {runLeft, top, runRight, top + m.strikeThickness}, ink);
  }

  const Box changed = RunInk(dc, *face, x, y, text, length, advances).Intersect(clip);
  if (!changed.Empty())
    PixelsDrawn(
        dc,
        Rect{static_cast<std::int32_t>(changed.left), static_cast<std::int32_t>(changed.top),
             static_cast<std::int32_t>(changed.right), static_cast<std::int32_t>(changed.bottom)});
  return true;
}

}  // namespace

}  // namespace plat::detail

namespace plat {

using namespace detail;

bool GetTextExtentPoint32A(HDC dc, const char* text, int length, Size* size) {
  DcRec* context = LiveDC(dc);
  if (!context || !size || length < 0 || (length > 0 && !text)) return false;
  SizedFace* face = context->font ? context->font->Face() : nullptr;
  if (!face) {
    *size = Size{};
    return true;
  }
  const std::int64_t width =
      RunWidth(*face, reinterpret_cast<const std::uint8_t*>(text), length, nullptr);
  size->cx = static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX));
  size->cy = face->Metrics().ascent + face->Metrics().descent;
  return true;
}

bool GetTextMetricsA(HDC dc, TextMetrics* tm) {
  DcRec* context = LiveDC(dc);
  if (!context || !tm) return false;
  SizedFace* face = context->font ? context->font->Face() : nullptr;
  *tm = TextMetrics{};
  if (face) {
    tm->ascent = face->Metrics().ascent;
    tm->descent = face->Metrics().descent;
    tm->height = tm->ascent + tm->descent;
  }
  return true;
}

bool TextOutA(HDC dc, int x, int y, const char* text, int length) {
  DcRec* context = LiveDC(dc);
  return context && DrawRun(*context, x, y, text, length, nullptr, nullptr);
}

bool TextInkBox(HDC dc, int x, int y, const char* text, int length, const std::int32_t* advances,
                Rect* box) {
  if (!box) return false;
  *box = Rect{};
  DcRec* context = LiveDC(dc);
  if (!context || length < 0 || (length > 0 && !text)) return false;
  SizedFace* face = context->font ? context->font->Face() : nullptr;
  const PixelSpan px = DrawingPixels(*context);
  if (!face || length == 0 || px.Empty()) return true;
  const Box ink =
      RunInk(*context, *face, x, y, reinterpret_cast<const std::uint8_t*>(text), length, advances)
          .Intersect({0, 0, px.width, px.height});
  if (!ink.Empty())
    *box = Rect{static_cast<std::int32_t>(ink.left), static_cast<std::int32_t>(ink.top),
                static_cast<std::int32_t>(ink.right), static_cast<std::int32_t>(ink.bottom)};
  return true;
}

// Of the options only clipping to `clip` is honoured; the reader passes none.
// Null advances mean the font's own.
bool ExtTextOutA(HDC dc, int x, int y, std::uint32_t options, const Rect* clip, const char* text,
                 int length, const std::int32_t* advances) {
  DcRec* context = LiveDC(dc);
  const Rect* clipTo = (options & EtoClipped) ? clip : nullptr;
  return context && DrawRun(*context, x, y, text, length, advances, clipTo);
}

}  // namespace plat
