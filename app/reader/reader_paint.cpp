// A page on its way to the screen: rendered once per page change into the
// page surface (only what differs from the page before), the hovered
// control's faded pictures blended over their region, and only what
// changed copied to the window.
#include "app/reader/reader.h"

#include <algorithm>

#include "base/text.h"
#include "styles/styles.h"
#include "layout/hit_map.h"
#include "layout/page_draw.h"
#include "gfx/pixel_loops.h"

using namespace plat;

namespace {

// Rectangles merged into few: sorted by top, each joins the one before when
// they share at least half the height of the taller one and lie at most 32
// pixels apart, as the pieces of one text line do. The result covers at
// least what the input covered.
std::vector<Rect> Coalesce(std::vector<Rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  std::vector<Rect> out;
  for (const Rect& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    bool merged = false;
    // The last few kept: pieces of a line may come between those of the
    // lines of the other page.
    for (std::size_t k = out.size(), seen = 0; k-- > 0 && seen < 4; ++seen) {
      Rect& o = out[k];
      const int shared = std::min(o.bottom, r.bottom) - std::max(o.top, r.top);
      const int taller = std::max(o.bottom - o.top, r.bottom - r.top);
      const int gap = std::max(o.left, r.left) - std::min(o.right, r.right);
      if (2 * shared >= taller && gap <= 32) {
        o = {std::min(o.left, r.left), std::min(o.top, r.top), std::max(o.right, r.right),
             std::max(o.bottom, r.bottom)};
        merged = true;
        break;
      }
    }
    if (!merged) out.push_back(r);
  }
  return out;
}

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
  SurfaceFresh = true;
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
  const bool fresh = SurfaceFresh;
  if (fresh) {
    Background->CopyTo(view, 0, 0);
    SurfaceFresh = false;
  } else {
    PageUnderlay.Begin(view, *Background);
    for (const Rect& r : PageDrawn) PageUnderlay.Mark(r);
  }
  struct TEndUnderlay {
    TUnderlay& Underlay;
    ~TEndUnderlay() { Underlay.End(); }
  } endUnderlay{PageUnderlay};
  std::vector<Rect> drawn;
  view.Touched = &drawn;
  TrackDrawing(Surface->DC(), &drawn);
  const int W = view.Width, H = view.Height;
  if (!framed) DrawFrame(view, spine, h.SpineColor);

  TPage& page = Book->CurrentPage();
  LinkMap->FillRect(0, 0, LinkMap->Width - 1, LinkMap->Height - 1, 0);
  const int column = Book->ColumnWidth();
  DrawPageLines(h.LeftMargin, h.TopMargin, page, 0, h.BottomMargin, column);
  if (Book->IsTwoPage() && Book->IsPastFirst()) {
    if (TPage* right = Book->NextPage())
      DrawPageLines(Book->RightColumnX(), h.TopMargin, *right, 0, h.BottomMargin, column);
  }
  DrawPageNumbers();
  PageUnderlay.End();
  view.Touched = nullptr;
  TrackDrawing(Surface->DC(), nullptr);
  // What changed: what the last page drew and what this one drew (all of
  // it after a fresh copy).
  ChangedRects.clear();
  if (fresh) {
    ChangedRects.push_back({0, 0, W, H});
  } else {
    drawn = Coalesce(std::move(drawn));
    ChangedRects = PageDrawn;
    ChangedRects.insert(ChangedRects.end(), drawn.begin(), drawn.end());
    ChangedRects = Coalesce(std::move(ChangedRects));
  }
  PageDrawn = fresh ? Coalesce(std::move(drawn)) : std::move(drawn);
  SurfaceChanged = true;
  Recompose = true;
  Paint();
}

namespace {

// A centred line of digit pictures for value; it has no height of its own,
// so the y handed to DrawLine is the digits' baseline and stays unchanged.
std::unique_ptr<TLine> NumberLine(std::int32_t value, std::int32_t firstDigitImage) {
  auto line = std::make_unique<TLine>(laCentre);
  for (char digit : IntToText(value))
    line->AddItem(static_cast<std::uint16_t>(firstDigitImage + (digit - '0')), GlyphStyle);
  return line;
}

}  // namespace

void TQuillet::DrawPageNumbers() {
  const std::int32_t current = Book->CurrentIndex();
  if (current < 2) return;  // the numbers are page indices; the cover is 0
  const TBookHeader& h = Header();
  int y = h.BookHeight - h.BottomMargin / 2;
  if (Book->IsTwoPage()) {
    const int half = h.BookWidth / 2;
    auto left = NumberLine(current, h.FirstDigitImage);
    auto right = NumberLine(current + 1, h.FirstDigitImage);
    DrawLine(0, *left, y, half);
    DrawLine(half, *right, y, half);
  } else {
    auto line = NumberLine(current, h.FirstDigitImage);
    DrawLine(0, *line, y, PageAreaWidth);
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

namespace {

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The smallest rectangle holding both.
Rect Union(const Rect& a, const Rect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

// The window shows Surface, except inside Blended, where it shows the
// hovered control's pictures blended over Surface's pixels. Un-blending
// therefore copies nothing; the region only has to be drawn again from
// Surface.
void TQuillet::RestoreComposite() {
  if (!Surface || !Composite) return;
  if (SurfaceChanged) {
    SurfaceChanged = false;
    if (ChangedRects.empty()) {  // new surfaces, nothing drawn yet
      Unshown = {0, 0, Composite->Width, Composite->Height};
    } else {
      UnshownRects.insert(UnshownRects.end(), ChangedRects.begin(), ChangedRects.end());
      ChangedRects.clear();
    }
  }
  Unshown = Union(Unshown, Blended);
  Blended = {};
}

// Works out the blend (its rectangle and weight); its pixels are made where
// the window needs them, at the paint, straight into the window's own.
void TQuillet::Compose() {
  if (!Surface || !Composite) return;
  RestoreComposite();
  if (HoverControl == 0 || !OverlaySurface) return;
  const TClickRegion* rec = FindRegion(HoverControl);
  if (!rec) return;
  const int w = rec->Right - rec->Left, h = rec->Bottom - rec->Top + 1;
  // What the blend can touch: the region cut to the views.
  const TXif& view = *Surface->View;
  const Rect region{std::max(rec->Left, 0), std::max(rec->Top, 0),
                    std::min({rec->Left + w, Composite->Width, OverlaySurface->Width, view.Width}),
                    std::min({rec->Top + h, Composite->Height, OverlaySurface->Height, view.Height})};
  if (IsEmpty(region)) return;
  Blended = region;
  BlendedWeight = FadeTransparency(FadeLevel);
  Unshown = Union(Unshown, Blended);
}

const Rect& TQuillet::InkBox() {
  if (Ink.Known && Ink.Generation == OverlayGeneration && Ink.Region == Blended) return Ink.Box;
  Rect box{Blended.right, Blended.bottom, Blended.left, Blended.top};  // empty until ink is seen
  for (int y = Blended.top; y < Blended.bottom; ++y) {
    const std::uint32_t* row = OverlaySurface->PixelAddress(0, y);
    int x = Blended.left;
    while (x < Blended.right && row[x] == 0) ++x;
    if (x == Blended.right) continue;
    int end = Blended.right;
    while (row[end - 1] == 0) --end;
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, end),
           std::max(box.bottom, y + 1)};
  }
  if (IsEmpty(box)) box = {};
  Ink = {Blended, box, OverlayGeneration, true};
  return Ink.Box;
}

// Straight into the window's rows, in one pass: Surface's pixels where the
// overlay has no ink, the overlay blended over Surface's row inside the ink
// box. The pixels are those of a copy of Surface with the overlay blended
// over it, made without the copy.
void TQuillet::BlendToWindow(const Rect& part) {
  PixelRows window;
  if (!GetContextPixels(DC, &window)) return;
  const TXif& view = *Surface->View;
  const Rect r{std::max(part.left, 0), std::max(part.top, 0),
               std::min({part.right, window.width, view.Width, OverlaySurface->Width}),
               std::min({part.bottom, window.height, view.Height, OverlaySurface->Height})};
  if (IsEmpty(r)) return;
  const std::uint8_t t = BlendedWeight;
  // Both views keep their rows bottom-up: one step back per row.
  const std::ptrdiff_t viewStep = view.Stride / 4, overStep = OverlaySurface->Stride / 4;
  auto under = [&](int x, int y) { return view.PixelAddress(x, y); };
  auto over = [&](int x, int y) { return OverlaySurface->PixelAddress(x, y); };
  auto to = [&](int x, int y) { return window.top + window.pitch * y + x; };
  if (t == 0 || t == 255) {
    for (int y = r.top; y < r.bottom; ++y) {
      CopyPixels(under(r.left, y), to(r.left, y), r.right - r.left);
      if (t == 0) CopyPixelsKeyed(over(r.left, y), to(r.left, y), r.right - r.left, 0);
    }
    PixelsWritten(DC, r);
    return;
  }
  const Rect& ink = InkBox();
  const Rect box{std::max(ink.left, r.left), std::max(ink.top, r.top),
                 std::min(ink.right, r.right), std::min(ink.bottom, r.bottom)};
  const bool blend = !IsEmpty(box);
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
  if (!Handle || !Composite || !Surface) return;
  const bool exposed = GetUpdateRect(Handle, nullptr, false);
  if (!Recompose && !exposed) return;
  BeginPaint(Handle);
  if (Recompose) Compose();
  if (exposed) Unshown = {0, 0, Composite->Width, Composite->Height};
  // The window's own context, not BeginPaint's: Surface's rectangles that
  // changed, then the blended region over them. Surface's part is skipped
  // when the blend covers all that changed (a fade tick).
  auto draw = [this](HDC from, const Rect& r) {
    BitBlt(DC, r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top, SRCCOPY);
  };
  if (exposed) UnshownRects.clear();
  Rect all = Unshown;
  for (const Rect& r : UnshownRects) all = Union(all, r);
  const bool insideBlend = UnshownRects.empty() && !IsEmpty(Blended) &&
                           Unshown.left >= Blended.left && Unshown.top >= Blended.top &&
                           Unshown.right <= Blended.right && Unshown.bottom <= Blended.bottom;
  if (!IsEmpty(Unshown) && !insideBlend) draw(Surface->DC(), Unshown);
  for (const Rect& r : UnshownRects) draw(Surface->DC(), r);
  const Rect blendedPart{std::max(all.left, Blended.left), std::max(all.top, Blended.top),
                         std::min(all.right, Blended.right), std::min(all.bottom, Blended.bottom)};
  if (!IsEmpty(all) && !IsEmpty(blendedPart)) BlendToWindow(blendedPart);
  Unshown = {};
  UnshownRects.clear();
  EndPaint(Handle);
  Recompose = false;
}
