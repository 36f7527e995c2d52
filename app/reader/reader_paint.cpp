// A page on its way to the screen: rendered once per page change into the
// page surface (only what differs from the page before), the hovered
// control's faded pictures blended over their region, and only what
// changed copied to the window.
#include "app/reader/reader.h"

#include <algorithm>

#include "base/text.h"
#include "gfx/pixel_loops.h"
#include "layout/page_draw.h"
#include "styles/styles.h"

using namespace plat;

namespace {

// The page's frame as a page draws it first: the spine (when shown), then
// the frame over it.
void DrawFrame(TXif& v, bool spine, std::uint32_t spineColor) {
  const int W = v.Width, H = v.Height;
  if (spine) v.FrameRect((W - 1) / 2, 0, (W - 1) / 2 + 1, H - 1, spineColor);
  v.FrameRect(0, 0, W - 1, H - 1, 0);
}

}  // namespace

bool TQuillet::FrameBackground(bool spine) {
  const TXif& view = *Surface->View;
  if (Background->Width != view.Width || Background->Height != view.Height) return false;
  if (BackgroundFrame == std::int8_t{spine}) return true;
  if (BackgroundFrame >= 0) BuildBackground();  // the spine comes off
  DrawFrame(*Background, spine, Header().SpineColor);
  BackgroundFrame = spine;
  Repaint.SurfaceFresh = true;
  return true;
}

void TQuillet::RenderPage() {
  if (!Surface || !Background || !LinkMap) return;
  const TBookHeader& h = Header();
  TXif& view = *Surface->View;
  const bool spine = Book->IsTwoPage() && h.ShowSpine != 0 && Book->IsPastFirst();
  const bool framed = FrameBackground(spine);
  // Surface is Background except where the last page drew. Those
  // rectangles are due for Background's pixels: the new page draws over
  // them as if they had been put back, and what it leaves is put back at
  // the end, so each pixel is written once. Everything drawn from here on
  // is noted, both by the view's own operations and through its context.
  TUnderlay& underlay = Repaint.PageUnderlay;
  const bool fresh = Repaint.SurfaceFresh;
  if (fresh) {
    Background->CopyTo(view, 0, 0);
    Repaint.SurfaceFresh = false;
  } else {
    underlay.Begin(view, *Background);
    for (const Rect& r : Repaint.PageDrawn) underlay.Mark(r);
  }
  struct TEndUnderlay {
    TUnderlay& Underlay;
    ~TEndUnderlay() { Underlay.End(); }
  } endUnderlay{underlay};
  std::vector<Rect> drawn;
  view.Touched = &drawn;
  TrackDrawing(Surface->DC(), &drawn);
  if (!framed) DrawFrame(view, spine, h.SpineColor);

  TPage& page = Book->CurrentPage();
  LinkMap->FillRect(0, 0, LinkMap->Width - 1, LinkMap->Height - 1, 0);
  const int column = Book->ColumnWidth();
  {
    TPageDrawer drawer(*Surface, Book->Tables);
    drawer.DrawPageLines(h.LeftMargin, h.TopMargin, page, 0, h.BottomMargin, column);
    if (Book->IsTwoPage() && Book->IsPastFirst()) {
      if (TPage* right = Book->NextPage())
        drawer.DrawPageLines(Book->RightColumnX(), h.TopMargin, *right, 0, h.BottomMargin, column);
    }
    DrawPageNumbers(drawer);
  }
  underlay.End();
  view.Touched = nullptr;
  TrackDrawing(Surface->DC(), nullptr);
  Repaint.PageRendered(fresh, std::move(drawn));
  Recompose = true;
  Paint();
}

namespace {

// A centred line of digit pictures for value; it has no height of its own,
// so the y handed to DrawLine is the digits' baseline and stays unchanged.
// The digits are pictures: no text surface measures them.
std::unique_ptr<TLine> NumberLine(const TBookTables& book, std::int32_t value,
                                  std::int32_t firstDigitImage) {
  auto line = std::make_unique<TLine>(laCentre);
  for (char digit : IntToText(value))
    line->AddItem(static_cast<std::uint16_t>(firstDigitImage + (digit - '0')), GlyphStyle, book,
                  nullptr);
  return line;
}

}  // namespace

void TQuillet::DrawPageNumbers(TPageDrawer& drawer) {
  const std::int32_t current = Book->CurrentIndex();
  if (current < 2) return;  // the numbers are page indices; the cover is 0
  const TBookHeader& h = Header();
  int y = h.BookHeight - h.BottomMargin / 2;
  if (Book->IsTwoPage()) {
    const int half = h.BookWidth / 2;
    auto left = NumberLine(Book->Tables, current, h.FirstDigitImage);
    auto right = NumberLine(Book->Tables, current + 1, h.FirstDigitImage);
    drawer.DrawLine(0, *left, y, half);
    drawer.DrawLine(half, *right, y, half);
  } else {
    auto line = NumberLine(Book->Tables, current, h.FirstDigitImage);
    drawer.DrawLine(0, *line, y, PageAreaWidth);
  }
}

void TQuillet::PageChanged() {
  FitWidthToPage();
  DrawSlider();
  RenderPage();
}

// Transparency of the hovered control's pictures for a fade level in
// percent: (100 - level) * 2.5 truncated, so 80 gives 50 and 0 gives 250.
static std::uint8_t FadeTransparency(double level) {
  double t = (100.0 - level) * 2.5;
  if (!(t >= 0)) t = 0;  // also NaN
  if (t > 255) t = 255;
  return static_cast<std::uint8_t>(t);
}

// The window shows Surface, except inside Blended, where it shows the
// hovered control's pictures blended over Surface's pixels. Un-blending
// therefore copies nothing; the region only has to be drawn again from
// Surface.
void TQuillet::EndBlend() {
  if (Surface) Repaint.EndBlend();
}

// Works out the blend (its rectangle and weight); its pixels are made where
// the window needs them, at the paint, straight into the window's own.
void TQuillet::Compose() {
  if (!Surface) return;
  EndBlend();
  if (Fade.HoverControl == ctNone || !HitMap.Overlay) return;
  const TClickRegion* rec = HitMap.FindRegion(Fade.HoverControl);
  if (!rec) return;
  // The blend reaches one row below the region's bottom, as it always has
  // (the corners' regions keep their base row as their bottom).
  const Rect& b = rec->Bounds;
  const Rect reach{b.left, b.top, b.right, b.bottom + 1};
  // What the blend can touch: the region cut to the views.
  const TXif& view = *Surface->View;
  const TXif& overlay = *HitMap.Overlay;
  const Rect region = reach.Intersect(
      {0, 0, std::min(overlay.Width, view.Width), std::min(overlay.Height, view.Height)});
  if (region.IsEmpty()) return;
  Repaint.StartBlend(region, FadeTransparency(Fade.Level));
}

// Straight into the window's rows, in one pass: Surface's pixels where the
// overlay has no ink, the overlay blended over Surface's row inside the ink
// box. The pixels are those of a copy of Surface with the overlay blended
// over it, made without the copy.
void TQuillet::BlendToWindow(const Rect& part) {
  PixelRows window;
  if (!GetContextPixels(DC, &window)) return;
  const TXif& view = *Surface->View;
  const TXif& overlay = *HitMap.Overlay;
  const Rect r = part.Intersect({0, 0, std::min({window.width, view.Width, overlay.Width}),
                                 std::min({window.height, view.Height, overlay.Height})});
  if (r.IsEmpty()) return;
  const std::uint8_t t = Repaint.BlendedWeight;
  // Both views keep their rows bottom-up: one step back per row.
  const std::ptrdiff_t viewStep = view.Stride / 4, overStep = overlay.Stride / 4;
  auto under = [&](int x, int y) { return view.PixelAddress(x, y); };
  auto over = [&](int x, int y) { return overlay.PixelAddress(x, y); };
  auto to = [&](int x, int y) { return window.top + window.pitch * y + x; };
  if (t == 0 || t == 255) {
    for (int y = r.top; y < r.bottom; ++y) {
      CopyPixels(under(r.left, y), to(r.left, y), r.right - r.left);
      if (t == 0) CopyPixelsKeyed(over(r.left, y), to(r.left, y), r.right - r.left, 0);
    }
    PixelsWritten(DC, r);
    return;
  }
  const Rect box = Repaint.InkBox(overlay).Intersect(r);
  const bool blend = !box.IsEmpty();
  const int n = r.right - r.left, before = box.left - r.left, after = r.right - box.right;
  const std::uint32_t* from = under(r.left, r.top);
  std::uint32_t* row = to(r.left, r.top);
  for (int y = r.top; y < r.bottom; ++y, from -= viewStep, row += window.pitch) {
    if (!blend || y < box.top || y >= box.bottom) {
      CopyPixels(from, row, n);
    } else {
      CopyPixels(from, row, before);
      CopyPixels(from + n - after, row + n - after, after);
    }
  }
  if (blend)
    BlendRowsKeyedOver(over(box.left, box.top), -overStep, under(box.left, box.top), -viewStep,
                       to(box.left, box.top), window.pitch, box.right - box.left,
                       box.bottom - box.top, 0, t);
  PixelsWritten(DC, r);
}

// The whole window when the system asks for it (an update region), else only
// what changed since it was last drawn: a fade tick draws the hovered
// control's region and nothing more.
void TQuillet::Paint() {
  if (!Handle || !Surface) return;
  const bool exposed = GetUpdateRect(Handle, nullptr, false);
  if (!Recompose && !exposed) return;
  BeginPaint(Handle);
  if (Recompose) Compose();
  if (exposed) Repaint.Exposed();
  // The window's own context, not BeginPaint's: Surface's rectangles that
  // changed, then the blended region over them. Surface's part is skipped
  // when the blend covers all that changed (a fade tick).
  auto draw = [this](HDC from, const Rect& r) {
    BitBlt(DC, r.left, r.top, r.Width(), r.Height(), from, r.left, r.top, SRCCOPY);
  };
  const Rect all = Repaint.Pending();
  if (!Repaint.Unshown.IsEmpty() && !Repaint.PendingInsideBlend())
    draw(Surface->DC(), Repaint.Unshown);
  for (const Rect& r : Repaint.UnshownRects) draw(Surface->DC(), r);
  const Rect blendedPart = all.Intersect(Repaint.Blended);
  if (!all.IsEmpty() && !blendedPart.IsEmpty()) BlendToWindow(blendedPart);
  Repaint.Shown();
  EndPaint(Handle);
  Recompose = false;
}
