// BitBlt: exact copies from a context's pixels to a memory context, a window
// (its backing store) or a printer (its target).
#include <cstring>
#include <vector>

#include "platform/common/gdi_objects.h"

namespace plat::detail {

namespace {

// Cuts the span [a, a + length) to [0, limit), moving the paired coordinate b
// by as much as a's start moves.
void ClipAxis(std::int64_t& a, std::int64_t& b, std::int64_t& length, std::int64_t limit) {
  if (a < 0) {
    b -= a;
    length += a;
    a = 0;
  }
  if (a + length > limit) length = limit - a;
}

bool FitsInt(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

void CopyRows(const PixelSpan& from, int sx, int sy, const PixelSpan& to, int x, int y, int w,
              int h) {
  const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
  if (from.top == to.top) {
    // The same pixels on both sides: take the source out first so that
    // overlapping rectangles copy as if at once.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * h);
    for (int r = 0; r < h; ++r)
      std::memcpy(&rows[static_cast<std::size_t>(r) * w], from.Row(sy + r) + sx, rowBytes);
    for (int r = 0; r < h; ++r)
      std::memcpy(to.Row(y + r) + x, &rows[static_cast<std::size_t>(r) * w], rowBytes);
    return;
  }
  if (w <= 2) {
    // A column or two (a frame's edge, a spine): copies of a known size,
    // made inline, instead of a library call for every row.
    for (int r = 0; r < h; ++r) {
      std::uint32_t* target = to.Row(y + r) + x;
      const std::uint32_t* source = from.Row(sy + r) + sx;
      if (w == 2)
        std::memcpy(target, source, 8);
      else
        std::memcpy(target, source, 4);
    }
    return;
  }
  for (int r = 0; r < h; ++r) std::memcpy(to.Row(y + r) + x, from.Row(sy + r) + sx, rowBytes);
}

}  // namespace

}  // namespace plat::detail

namespace plat {

using namespace detail;

// Only SRCCOPY is offered. The rectangle is clipped to the source and, unless
// the target is a printer (whose page the layer does not know), to the target.
bool BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
            std::uint32_t rop) {
  DcRec* to = LiveDC(target);
  DcRec* from = LiveDC(source);
  if (!to || !from || rop != SRCCOPY) return false;
  if (width <= 0 || height <= 0) return true;
  const PixelSpan src = DrawingPixels(*from);
  if (src.Empty()) return false;

  std::int64_t tx = x, ty = y, fx = sx, fy = sy, w = width, h = height;
  ClipAxis(fx, tx, w, src.width);
  ClipAxis(fy, ty, h, src.height);

  if (to->kind == DcRec::Kind::Printer) {
    if (w <= 0 || h <= 0) return true;
    if (!FitsInt(tx) || !FitsInt(ty)) return false;
    const int cw = static_cast<int>(w), ch = static_cast<int>(h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(cw) * ch);
    for (int r = 0; r < ch; ++r)
      std::memcpy(&pixels[static_cast<std::size_t>(r) * cw], src.Row(static_cast<int>(fy) + r) + fx,
                  static_cast<std::size_t>(cw) * 4);
    to->printer->Blit(static_cast<int>(tx), static_cast<int>(ty), cw, ch, pixels.data(), cw);
    return true;
  }

  const PixelSpan dst = DrawingPixels(*to);
  if (dst.Empty()) return false;
  ClipAxis(tx, fx, w, dst.width);
  ClipAxis(ty, fy, h, dst.height);
  if (w <= 0 || h <= 0) return true;
  CopyRows(src, static_cast<int>(fx), static_cast<int>(fy), dst, static_cast<int>(tx),
           static_cast<int>(ty), static_cast<int>(w), static_cast<int>(h));
  PixelsDrawn(*to, Rect{static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty),
                        static_cast<std::int32_t>(tx + w), static_cast<std::int32_t>(ty + h)});
  return true;
}

}  // namespace plat
