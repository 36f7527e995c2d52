// TUnderlay: a view's pixels that still show an earlier drawing and are due
// to show a background picture instead, put back only when something needs
// them. Drawing a page over the last page's pixels this way costs one pass
// where the new page draws (the view's keyed copies and blends take the
// background as what lies under a due pixel, opaque writes simply forget
// it) instead of a copy of the background followed by the drawing.
//
// While attached (Begin to End), the view's own operations keep it right:
// every pixel reads as if the due ones had been put back first. Reading or
// writing the pixels past them (PixelAddress, Bits, the view's context)
// sees the stale pixels: Settle the rectangle first, as text drawing
// through TSurface does.
//
// The due pixels are kept as disjoint rectangles (the last page's few text
// line boxes, cut as the new page draws): a drawing lies in one or two of
// them, so what a drawing costs here does not grow with its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api.h"

class tview;

class TUnderlay {
 public:
  TUnderlay() = default;
  ~TUnderlay() { End(); }
  TUnderlay(const TUnderlay&) = delete;
  TUnderlay& operator=(const TUnderlay&) = delete;

  // Attaches to view (ending any earlier attachment), nothing due yet.
  // background is what lies under the view, at the same coordinates; only
  // the part the two share can be due.
  void Begin(tview& view, const tview& background);
  // Puts the background back on every pixel still due and detaches.
  void End();
  // Detaches with nothing put back: the view's pixels are going away.
  void Forget();

  // The pixels of r (right and bottom excluded, cut to the shared part)
  // become due.
  void Mark(const plat::Rect& r);
  // The due pixels of r get the background's and stop being due.
  void Settle(const plat::Rect& r);
  // r's pixels have just been written whole, whatever lay under them: none
  // stays due. Due pixels left of r in its rows (the gap between two
  // pictures of a line) are put back at once, as one rectangle.
  void Overwritten(const plat::Rect& r);
  bool Due(int x, int y) const;

  // The due rectangles' parts inside r, disjoint; valid until the next call
  // on this underlay.
  const std::vector<plat::Rect>& DueIn(const plat::Rect& r);
  // Whether one due rectangle holds all of r (the next picture of a line in
  // what is left of the last page's line box, mostly the one that held the
  // picture before): then DueIn(r) is r alone.
  bool Holds(const plat::Rect& r);

  // The background's pixel (x, y); for due pixels only.
  const std::uint32_t* Under(int x, int y) const;
  std::ptrdiff_t UnderStep() const;  // words from one background row to the next below

 private:
  tview* View = nullptr;
  const tview* Background = nullptr;
  int Width = 0, Height = 0;       // the shared part
  std::vector<plat::Rect> Rects;   // the due pixels, disjoint, none empty
  std::vector<plat::Rect> Parts;   // DueIn's answer
  std::vector<plat::Rect> Pieces;  // scratch of Subtract
  std::size_t Hint = 0;            // the rectangle Holds found last

  void PutBack(const plat::Rect& r);  // copies the background's pixels of r
  // Takes r out of the due rectangles; the part of one left of r in r's
  // rows is put back when settleLeft.
  void Subtract(const plat::Rect& r, bool settleLeft);
};
