#include "app/reader/repaint.h"

#include <algorithm>

using plat::Rect;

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
    if (r.IsEmpty()) continue;
    bool merged = false;
    // The last few kept: pieces of a line may come between those of the
    // lines of the other page.
    for (std::size_t k = out.size(), seen = 0; k-- > 0 && seen < 4; ++seen) {
      Rect& o = out[k];
      const int shared = std::min(o.bottom, r.bottom) - std::max(o.top, r.top);
      const int taller = std::max(o.Height(), r.Height());
      const int gap = std::max(o.left, r.left) - std::min(o.right, r.right);
      if (2 * shared >= taller && gap <= 32) {
        o = o.Union(r);
        merged = true;
        break;
      }
    }
    if (!merged) out.push_back(r);
  }
  return out;
}

}  // namespace

void TRepaint::Reset(int width, int height) {
  Width = width;
  Height = height;
  SurfaceChanged = true;
  SurfaceFresh = true;
  PageDrawn.clear();
  ChangedRects.clear();
  UnshownRects.clear();
  Blended = {};
  Unshown = {0, 0, width, height};
}

void TRepaint::PageRendered(bool fresh, std::vector<Rect> drawn) {
  // What changed: what the last page drew and what this one drew (all of
  // it after a fresh copy).
  ChangedRects.clear();
  if (fresh) {
    ChangedRects.push_back({0, 0, Width, Height});
  } else {
    drawn = Coalesce(std::move(drawn));
    ChangedRects = PageDrawn;
    ChangedRects.insert(ChangedRects.end(), drawn.begin(), drawn.end());
    ChangedRects = Coalesce(std::move(ChangedRects));
  }
  PageDrawn = fresh ? Coalesce(std::move(drawn)) : std::move(drawn);
  SurfaceChanged = true;
}

void TRepaint::EndBlend() {
  if (SurfaceChanged) {
    SurfaceChanged = false;
    if (ChangedRects.empty()) {  // new surfaces, nothing drawn yet
      Unshown = {0, 0, Width, Height};
    } else {
      UnshownRects.insert(UnshownRects.end(), ChangedRects.begin(), ChangedRects.end());
      ChangedRects.clear();
    }
  }
  Unshown = Unshown.Union(Blended);
  Blended = {};
}

void TRepaint::StartBlend(const Rect& region, std::uint8_t weight) {
  Blended = region;
  BlendedWeight = weight;
  Unshown = Unshown.Union(Blended);
}

const Rect& TRepaint::InkBox(const TXif& overlay) {
  if (Ink.Known && Ink.Generation == OverlayGeneration && Ink.Region == Blended) return Ink.Box;
  Rect box{Blended.right, Blended.bottom, Blended.left, Blended.top};  // empty until ink is seen
  for (int y = Blended.top; y < Blended.bottom; ++y) {
    const std::uint32_t* row = overlay.PixelAddress(0, y);
    int x = Blended.left;
    while (x < Blended.right && row[x] == 0) ++x;
    if (x == Blended.right) continue;
    int end = Blended.right;
    while (row[end - 1] == 0) --end;
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, end),
           std::max(box.bottom, y + 1)};
  }
  if (box.IsEmpty()) box = {};
  Ink = {Blended, box, OverlayGeneration, true};
  return Ink.Box;
}

void TRepaint::Exposed() {
  Unshown = {0, 0, Width, Height};
  UnshownRects.clear();
}

Rect TRepaint::Pending() const {
  Rect all = Unshown;
  for (const Rect& r : UnshownRects) all = all.Union(r);
  return all;
}

bool TRepaint::PendingInsideBlend() const {
  return UnshownRects.empty() && !Blended.IsEmpty() && Blended.Contains(Unshown);
}

void TRepaint::Shown() {
  Unshown = {};
  UnshownRects.clear();
}
