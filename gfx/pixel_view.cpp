// Pixel views: storage, cursor, fills and the rectangle copies.
#include "gfx/pixel_view.h"

#include <algorithm>
#include <new>

#include "gfx/pixel_loops.h"
#include "gfx/underlay.h"

tview::tview(int width, int height, bool withDevice) { SetSize(width, height, withDevice); }

tview::~tview() { Release(); }

void tview::SetSize(int width, int height, bool withDevice) {
  Release();
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int64_t pixels = std::int64_t{width} * height;
  // A block too large to make counts as memory refused: callers have one
  // failure to handle, and the view stays empty (0 x 0, no pixels), never
  // sized over a missing block.
  if (pixels > MaxViewPixels) throw std::bad_alloc();
  if (!withDevice) {
    Block.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(pixels)]);
    if (!Block && pixels > 0) throw std::bad_alloc();
    Bits = reinterpret_cast<std::uint8_t*>(Block.get());
  } else {
    DC = plat::CreateCompatibleDC(nullptr);
    plat::BitmapHeader header;
    header.width = width;
    header.height = height;  // positive: rows bottom-up
    void* bits = nullptr;
    if (DC && pixels > 0)
      Bitmap = plat::CreateDIBSection(DC, &header, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!DC || (pixels > 0 && (!Bitmap || !bits))) {
      if (Bitmap) plat::DeleteObject(Bitmap);
      if (DC) plat::DeleteDC(DC);
      Bitmap = nullptr;
      DC = nullptr;
      throw std::bad_alloc();
    }
    Bits = static_cast<std::uint8_t*>(bits);
    OldBitmap = Bitmap ? plat::SelectObject(DC, Bitmap) : nullptr;
  }
  Width = width;
  Height = height;
  Stride = width * 4;
}

void tview::SetSizeShared(int width, int height, std::shared_ptr<std::uint32_t[]> store,
                          std::uint32_t* at) {
  Release();
  Shared = std::move(store);
  Bits = reinterpret_cast<std::uint8_t*>(at);
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Stride = Width * 4;
}

void tview::Release() {
  if (Underlay) Underlay->Forget();
  if (DC) {
    plat::GdiFlush();
    plat::SelectObject(DC, OldBitmap);
    plat::DeleteObject(Bitmap);
    plat::DeleteDC(DC);
  }
  Block.reset();
  Shared.reset();
  Bitmap = nullptr;
  DC = nullptr;
  OldBitmap = nullptr;
  Bits = nullptr;
  Cursor = nullptr;
  Width = Height = Stride = 0;
}

void tview::NoteOverwritten(int left, int top, int right, int bottom) const {
  NoteWritten(left, top, right, bottom);
  if (Underlay) Underlay->Overwritten({left, top, right, bottom});
}

void tview::Settle() const {
  if (Underlay) Underlay->Settle({0, 0, Width, Height});
}

void tview::Seek(int x, int y) { Cursor = reinterpret_cast<std::uint8_t*>(PixelAddress(x, y)); }

void tview::NextRow() { Cursor -= Stride; }

// FillRect is only ever called with our own rectangles, but clipping costs
// one comparison per edge per call, so it is clipped like every copy.
void tview::FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Width - 1);
  y2 = std::min(y2, Height - 1);
  if (x2 < x1 || y2 < y1) return;
  const int n = x2 - x1 + 1;
  NoteOverwritten(x1, y1, x2 + 1, y2 + 1);
  std::uint32_t* row = PixelAddress(x1, y1);
  const std::ptrdiff_t step = Stride / 4;
  for (int y = y1; y <= y2; ++y, row -= step) FillPixels(colour, row, n);
}

void tview::Clear(std::uint32_t colour) {
  NoteOverwritten(0, 0, Width, Height);
  FillPixels(colour, reinterpret_cast<std::uint32_t*>(Bits), Width * Height);
}

namespace {

// The part of a copy that lies inside both views, in target coordinates plus
// the offset to the source. Right and bottom are cut by the target as the
// copies have always done; left, top and the source rectangle are cut too so
// that a wrong rectangle cannot reach memory outside either view.
struct Span {
  int tx = 0, ty = 0, sx = 0, sy = 0, w = 0, h = 0;
};

Span ClipCopy(const tview& source, const tview& target, int tx, int ty, int w, int h, int sx,
              int sy) {
  // 64-bit arithmetic: book-derived positions near the int limits must not
  // overflow while being compared.
  std::int64_t x0 = 0, y0 = 0, x1 = w, y1 = h;  // offsets inside the rectangle
  x0 = std::max({x0, -std::int64_t{tx}, -std::int64_t{sx}});
  y0 = std::max({y0, -std::int64_t{ty}, -std::int64_t{sy}});
  x1 = std::min({x1, std::int64_t{target.Width} - tx, std::int64_t{source.Width} - sx});
  y1 = std::min({y1, std::int64_t{target.Height} - ty, std::int64_t{source.Height} - sy});
  Span s;
  if (x1 <= x0 || y1 <= y0) return s;
  s.tx = static_cast<int>(tx + x0);
  s.ty = static_cast<int>(ty + y0);
  s.sx = static_cast<int>(sx + x0);
  s.sy = static_cast<int>(sy + y0);
  s.w = static_cast<int>(x1 - x0);
  s.h = static_cast<int>(y1 - y0);
  return s;
}

// A source's due pixels in the span are put right before they are read.
void SettleSource(const tview& source, const Span& s) {
  if (source.Underlay) source.Underlay->Settle({s.sx, s.sy, s.sx + s.w, s.sy + s.h});
}

// Runs a rectangle loop over the clipped rectangle, drawing over what lies
// under it: loop(from, fromStep, under, underStep, to, toStep, count, rows),
// steps in words (negative: both views keep their rows bottom-up), under
// the target's own pixels, or its background's where its underlay has them
// due. The loop is a template parameter, so the choice of operation is made
// once per call.
template <typename RectLoop>
void DrawOver(const tview& source, tview& target, const Span& s, RectLoop loop) {
  if (s.w <= 0 || s.h <= 0) return;
  SettleSource(source, s);
  target.NoteWritten(s.tx, s.ty, s.tx + s.w, s.ty + s.h);
  const std::uint32_t* from = source.PixelAddress(s.sx, s.sy);
  std::uint32_t* to = target.PixelAddress(s.tx, s.ty);
  const std::ptrdiff_t fromStep = -(source.Stride / 4), toStep = -(target.Stride / 4);
  TUnderlay* under = target.Underlay;
  const plat::Rect r{s.tx, s.ty, s.tx + s.w, s.ty + s.h};
  if (under && under->Holds(r)) {
    loop(from, fromStep, under->Under(s.tx, s.ty), under->UnderStep(), to, toStep, s.w, s.h);
    under->Overwritten(r);
    return;
  }
  const std::vector<plat::Rect>* due = under ? &under->DueIn(r) : nullptr;
  std::int64_t dueArea = 0;
  if (due)
    for (const plat::Rect& d : *due) dueArea += std::int64_t{d.right - d.left} * (d.bottom - d.top);
  // Where nothing is due the loop draws over the target's own pixels; the
  // due parts are then drawn again over the background's (the loops'
  // results depend on the under pixels, not on what the target held).
  if (dueArea < std::int64_t{s.w} * s.h) loop(from, fromStep, to, toStep, to, toStep, s.w, s.h);
  if (!due || due->empty()) return;
  for (const plat::Rect& d : *due) {
    const int dx = d.left - s.tx, dy = d.top - s.ty;
    loop(from + dx + dy * fromStep, fromStep, under->Under(d.left, d.top), under->UnderStep(),
         to + dx + dy * toStep, toStep, d.right - d.left, d.bottom - d.top);
  }
  under->Overwritten(r);
}

}  // namespace

void tview::CopyTo(tview& target, int x, int y) const {
  CopyRect(target, x, y, Width, Height, 0, 0);
}

void tview::CopyKeyedTo(tview& target, int x, int y, std::uint32_t key) const {
  CopyRectKeyed(target, x, y, Width, Height, 0, 0, key);
}

void tview::BlendTo(tview& target, int x, int y, std::uint32_t key,
                    std::uint8_t transparency) const {
  BlendRect(target, x, y, Width, Height, 0, 0, key, transparency);
}

void tview::CopyRect(tview& target, int tx, int ty, int w, int h, int sx, int sy) const {
  const Span s = ClipCopy(*this, target, tx, ty, w, h, sx, sy);
  if (s.w <= 0 || s.h <= 0) return;
  SettleSource(*this, s);
  target.NoteOverwritten(s.tx, s.ty, s.tx + s.w, s.ty + s.h);
  const std::uint32_t* from = PixelAddress(s.sx, s.sy);
  std::uint32_t* to = target.PixelAddress(s.tx, s.ty);
  const std::ptrdiff_t fromStep = Stride / 4, toStep = target.Stride / 4;
  for (int row = 0; row < s.h; ++row, from -= fromStep, to -= toStep) CopyPixels(from, to, s.w);
}

void tview::CopyRectKeyed(tview& target, int tx, int ty, int w, int h, int sx, int sy,
                          std::uint32_t key) const {
  DrawOver(
      *this, target, ClipCopy(*this, target, tx, ty, w, h, sx, sy),
      [key](const std::uint32_t* from, std::ptrdiff_t fromStep, const std::uint32_t* under,
            std::ptrdiff_t underStep, std::uint32_t* to, std::ptrdiff_t toStep, int n, int rows) {
        CopyRowsKeyedOver(from, fromStep, under, underStep, to, toStep, n, rows, key);
      });
}

void tview::BlendRect(tview& target, int tx, int ty, int w, int h, int sx, int sy,
                      std::uint32_t key, std::uint8_t transparency) const {
  if (transparency == 255) return;
  if (transparency == 0) {
    CopyRectKeyed(target, tx, ty, w, h, sx, sy, key);
    return;
  }
  DrawOver(*this, target, ClipCopy(*this, target, tx, ty, w, h, sx, sy),
           [key, transparency](const std::uint32_t* from, std::ptrdiff_t fromStep,
                               const std::uint32_t* under, std::ptrdiff_t underStep,
                               std::uint32_t* to, std::ptrdiff_t toStep, int n, int rows) {
             BlendRowsKeyedOver(from, fromStep, under, underStep, to, toStep, n, rows, key,
                                transparency);
           });
}

void tview::CopyFrom(const tview& source, int x, int y) {
  source.CopyRect(*this, 0, 0, Width, Height, x, y);
}

void tview::Draw(plat::HDC target, int x, int y) const {
  Settle();
  if (DC) {
    plat::GdiFlush();
    plat::BitBlt(target, x, y, Width, Height, DC, 0, 0, plat::SRCCOPY);
    return;
  }
  if (Width <= 0 || Height <= 0) return;
  // A plain view goes to the device through a device-kind band of whole
  // rows, one band at a time: the same pixels arrive, and no page-sized
  // temporary is made on every paint. When even a band's memory is refused,
  // one row at a time; when that is refused too, nothing is drawn (the next
  // paint tries again) rather than the failure ending the program.
  const int wanted = static_cast<int>(std::clamp<std::int64_t>(DrawBandPixels / Width, 1, Height));
  for (int rows : {wanted, 1}) {
    std::unique_ptr<tview> band;
    try {
      band = std::make_unique<tview>(Width, rows, true);
    } catch (const std::bad_alloc&) {
      continue;
    }
    for (int top = 0; top < Height; top += rows) {
      const int n = std::min(rows, Height - top);
      CopyRect(*band, 0, 0, Width, n, 0, top);
      plat::BitBlt(target, x, y + top, Width, n, band->DC, 0, 0, plat::SRCCOPY);
    }
    return;
  }
}
