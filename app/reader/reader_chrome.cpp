// The hidden controls: their areas in the hit map, their pictures in the
// overlay, and the page slider down the right edge.
#include <algorithm>
#include <cmath>

#include "app/reader/reader.h"
#include "book/interface_pictures.h"

using namespace plat;

std::int32_t RevealLevel = 80;
const std::int32_t RevealLevels[6] = {80, 80, 50, 50, 80, 50};

namespace {

// One button of the left column at y: its area and its picture.
void LeftButton(THitMap& map, const TXif& picture, int y, TGroupId group) {
  map.AddRect({1, y, 1 + picture.Width, y + picture.Height}, ctLeftButton, group);
  picture.CopyTo(*map.Overlay, 1, y);
}

}  // namespace

void TQuillet::BuildChrome() {
  Repaint.OverlayChanged();  // the overlay's ink may move
  DecodeInterfacePictures();
  const int w = PageAreaWidth, h = Header().BookHeight;
  const int c = ClosePicture->Width;
  HitMap.ClearRegions();
  Fade.HoverControl = ctNone;
  HitMap.CreateSurfaces(w, h);
  HitMap.Hit->Clear(0);
  HitMap.AddTriangle(1, h - 150, 1, 150, h - 1, ctPrevCorner, grMain);
  HitMap.AddTriangle(w - 1, h - 150, w - 150, w - 1, h - 1, ctNextCorner, grMain);
  // Revealing the next-page corner must not reveal the slider's lowest part;
  // the painted triangle keeps its full height.
  if (TClickRegion* next = HitMap.FindRegion(ctNextCorner)) next->Bounds.top = SliderBottom() + 1;
  HitMap.AddRect({w - c, 0, w, c}, ctWindowButton, grClose);
  // One column between the two stays 0.
  HitMap.AddRect({w - 2 * c - 2, 0, w - c - 1, c}, ctWindowButton, grMinimise);

  TXif& overlay = *HitMap.Overlay;
  overlay.Clear(0);  // 0 is what the fade treats as transparent
  NextCornerPicture->CopyTo(overlay, w - NextCornerPicture->Width - 1,
                            h - NextCornerPicture->Height - 1);
  PrevCornerPicture->CopyTo(overlay, 1, h - PrevCornerPicture->Height - 1);
  int y = 1;
  LeftButton(HitMap, *AboutPicture, y, grAbout);
  y += AboutPicture->Height;
  if (Header().ShowPrint != 0) {
    LeftButton(HitMap, *PrintPicture, y, grPrint);
    y += PrintPicture->Height;
  }
  LeftButton(HitMap, *BackPicture, y, grBack);
  ClosePicture->CopyTo(overlay, w - c, 0);
  MinimizePicture->CopyTo(overlay, w - 2 * c - 2, 0);
}

// The window's height less the bottom margin and 20. The window is always
// as high as the book's pages, so the page height stands for it: that holds
// also while the window is minimised or the desktop keeps it smaller.
// The bottom margin is the book's, whatever it is: the slider's end stays
// on the page (a margin beyond it leaves a slider of no length).
int TQuillet::SliderBottom() {
  const std::int64_t bottom = std::int64_t{Header().BookHeight} - Header().BottomMargin - 20;
  return static_cast<int>(std::clamp<std::int64_t>(bottom, 0, Header().BookHeight));
}

void TQuillet::BuildSlider() {
  DecodeInterfacePictures();
  Slider = {PageAreaWidth - 20, ClosePicture->Height + 1, PageAreaWidth, SliderBottom()};
  HitMap.AddRect(Slider, ctSlider, grMain);
  DrawSlider();
}

void TQuillet::DrawSlider() {
  Repaint.OverlayChanged();  // the overlay's ink may move
  if (!HitMap.Overlay) return;
  TXif& o = *HitMap.Overlay;
  const int l = Slider.left, t = Slider.top, r = Slider.right, b = Slider.bottom;
  o.FillRect(l + 1, t + 1, r - 2, b, 0xDDDDDD);  // the trough
  // The frame in 1: black, but not the transparent 0.
  o.FillRect(l, t + 1, l, b, 1);
  o.FillRect(r - 1, t + 1, r - 1, b, 1);
  o.FillRect(l, t + 1, r - 1, t + 1, 1);
  o.FillRect(l, b, r - 1, b, 1);
  DrawThumb(Book->CurrentIndex(), 1);
}

void TQuillet::DrawThumb(int page, std::uint32_t value) {
  Repaint.OverlayChanged();  // the overlay's ink may move
  if (!HitMap.Overlay) return;
  TXif& o = *HitMap.Overlay;
  const int n = Book->PageCount();
  if (n <= 0) return;
  const int l = Slider.left, t = Slider.top, r = Slider.right, b = Slider.bottom;
  const int H = b - t;
  const double step = static_cast<double>(H) / n;
  // nearbyint rounds to nearest with ties to even (the default mode).
  int a = static_cast<int>(std::nearbyint(page * step));
  int e = static_cast<int>(std::nearbyint(a + step));
  while (e - a < 3) {
    --a;
    ++e;
  }
  while (a <= 2) {
    ++a;
    ++e;
  }
  while (e >= H - 1) {
    --e;
    if (a > 3) --a;
  }
  o.FrameRect(l + 2, t + a, r - 3, t + e, value);
  o.FillRect(l + 3, t + a + 1, r - 4, t + e - 1, 0xFFFFFF);
}

void TQuillet::SliderToPage(int x, int y) {
  (void)x;
  const int n = Book->PageCount();
  const int H = Slider.Height();
  if (n <= 0 || H <= 0) return;  // no slider to speak of
  double page = (y - Slider.top) / (static_cast<double>(H) / n);
  // Far above or below gives the same as just above (page 0) or just below
  // (past the end); the clamp keeps the conversion defined.
  if (page < -1) page = -1;
  if (page > n) page = n;
  Book->SetPage(static_cast<std::int32_t>(page));  // truncates toward zero
}

// The slider holds the mouse while it is dragged, so the pointer may leave
// the window: there the slider's own range holds (above it the first page,
// below it the last), not the window's clamp, which would send every point
// outside to the top edge and so to the cover. The framework hands the
// point on as the message packs it, each coordinate 16 bits: left of or
// above the window it arrives as 65536 less the distance.
void TQuillet::SliderFollow(Point raw) {
  raw = {static_cast<std::int16_t>(raw.x), static_cast<std::int16_t>(raw.y)};
  const bool outside = raw.x < 0 || raw.y < 0 || raw.x >= Width() || raw.y >= Height();
  if (outside && !Slider.IsEmpty()) raw.y = std::clamp(raw.y, Slider.top, Slider.bottom - 1);
  SliderToPage(raw.x, raw.y);
}

Point TQuillet::ClampPoint(int x, int y) {
  Point p{x, y};
  if (p.x < 0 || p.x >= Width()) p.x = 0;
  if (p.y < 0 || p.y >= Height()) p.y = 0;
  return p;
}
