#include "gfx/underlay.h"

#include <algorithm>

#include "gfx/pixel_loops.h"
#include "gfx/pixel_view.h"

namespace {

using plat::Rect;

// d less r (which meets it) as up to four disjoint pieces: the rows above
// r and below it whole, then the parts left and right of r in its rows.
// left gets the left part, out the others; empty pieces are left out.
void Cut(const Rect& d, const Rect& r, std::vector<Rect>& out, Rect& left) {
  const int top = std::max(d.top, r.top), bottom = std::min(d.bottom, r.bottom);
  if (d.top < top) out.push_back({d.left, d.top, d.right, top});
  if (bottom < d.bottom) out.push_back({d.left, bottom, d.right, d.bottom});
  left = {d.left, top, std::max(d.left, r.left), bottom};
  if (r.right < d.right) out.push_back({std::max(d.left, r.right), top, d.right, bottom});
}

}  // namespace

void TUnderlay::Begin(tview& view, const tview& background) {
  End();
  View = &view;
  Background = &background;
  Width = std::min(view.Width, background.Width);
  Height = std::min(view.Height, background.Height);
  Rects.clear();
  view.Underlay = this;
}

void TUnderlay::End() {
  if (!View) return;
  for (const Rect& d : Rects) PutBack(d);
  Forget();
}

void TUnderlay::Forget() {
  if (!View) return;
  Rects.clear();
  View->Underlay = nullptr;
  View = nullptr;
  Background = nullptr;
}

void TUnderlay::Mark(const Rect& r) {
  if (!View) return;
  const Rect c = r.Intersect({0, 0, Width, Height});
  if (c.IsEmpty()) return;
  const auto meets = [&c](const Rect& d) { return !c.Intersect(d).IsEmpty(); };
  if (std::none_of(Rects.begin(), Rects.end(), meets)) {
    Rects.push_back(c);
    return;
  }
  // Only what no due rectangle holds yet, so that they stay disjoint.
  std::vector<Rect> add{c};
  for (const Rect& d : Rects) {
    if (!meets(d)) continue;
    std::vector<Rect> next;
    for (const Rect& a : add) {
      if (a.Intersect(d).IsEmpty()) {
        next.push_back(a);
        continue;
      }
      Rect left;
      Cut(a, d, next, left);
      if (!left.IsEmpty()) next.push_back(left);
    }
    add.swap(next);
  }
  Rects.insert(Rects.end(), add.begin(), add.end());
}

bool TUnderlay::Holds(const Rect& r) {
  if (Hint < Rects.size() && Rects[Hint].Contains(r)) return true;
  for (std::size_t i = 0; i < Rects.size(); ++i) {
    if (Rects[i].Contains(r)) {
      Hint = i;
      return true;
    }
  }
  return false;
}

void TUnderlay::Subtract(const Rect& r, bool settleLeft) {
  if (Hint < Rects.size() && !r.IsEmpty()) {
    // r inside the hinted rectangle meets no other (they are disjoint):
    // that one alone is cut, in place.
    const Rect d = Rects[Hint];
    if (d.Contains(r)) {
      Pieces.clear();
      Rect left;
      Cut(d, r, Pieces, left);
      if (!left.IsEmpty()) {
        if (settleLeft)
          PutBack(left);
        else
          Pieces.push_back(left);
      }
      if (Pieces.empty()) {
        Rects[Hint] = Rects.back();
        Rects.pop_back();
      } else {
        // The part right of r last, in the hinted place: the next picture
        // of the line lies there.
        Rects[Hint] = Pieces.back();
        Rects.insert(Rects.end(), Pieces.begin(), Pieces.end() - 1);
      }
      return;
    }
  }
  Pieces.clear();
  for (const Rect& d : Rects) {
    if (d.Intersect(r).IsEmpty()) {
      Pieces.push_back(d);
      continue;
    }
    Rect left;
    Cut(d, r, Pieces, left);
    if (left.IsEmpty()) continue;
    if (settleLeft)
      PutBack(left);
    else
      Pieces.push_back(left);
  }
  Rects.swap(Pieces);
}

void TUnderlay::Settle(const Rect& r) {
  if (!View || r.IsEmpty()) return;
  bool any = false;
  for (const Rect& d : Rects) {
    const Rect part = d.Intersect(r);
    if (part.IsEmpty()) continue;
    PutBack(part);
    any = true;
  }
  if (any) Subtract(r, false);
}

void TUnderlay::Overwritten(const Rect& r) {
  if (View && !r.IsEmpty()) Subtract(r, true);
}

bool TUnderlay::Due(int x, int y) const {
  for (const Rect& d : Rects)
    if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) return true;
  return false;
}

const std::vector<Rect>& TUnderlay::DueIn(const Rect& r) {
  Parts.clear();
  for (const Rect& d : Rects) {
    const Rect part = d.Intersect(r);
    if (!part.IsEmpty()) Parts.push_back(part);
  }
  return Parts;
}

const std::uint32_t* TUnderlay::Under(int x, int y) const { return Background->PixelAddress(x, y); }

std::ptrdiff_t TUnderlay::UnderStep() const { return -(Background->Stride / 4); }

void TUnderlay::PutBack(const Rect& r) {
  CopyRows(Under(r.left, r.top), UnderStep(), View->PixelAddress(r.left, r.top),
           -(View->Stride / 4), r.right - r.left, r.bottom - r.top);
}
