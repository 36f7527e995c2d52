// TRepaint: what the reader window keeps so that painting touches only what
// changed. The window shows the page surface, except inside one rectangle
// (Blended) where it shows the hovered control's pictures blended over it.
// A page change draws the new page over the old one only where either drew
// (PageDrawn, put back through PageUnderlay), and the window gets only the
// rectangles that changed (ChangedRects, then UnshownRects); a fade tick
// redraws the blended rectangle and blends only where the overlay has ink
// (Ink). Nothing here decides what is shown, only what must be drawn again:
// with every rectangle taken as the whole window, painting would show the
// same pixels, slower.
//
// Rectangles are plat::Rect (half-open). The size is the page surface's,
// set by Reset whenever the surfaces are made.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/image_surface.h"
#include "gfx/underlay.h"
#include "platform/api.h"

class TRepaint {
 public:
  // The whole window is to be drawn again from the page surface at the next
  // paint (a new page, new surfaces).
  bool SurfaceChanged = true;
  // Where the window shows the overlay blended over the page surface, with
  // this weight (the overlay's transparency, 0..255).
  plat::Rect Blended{};
  std::uint8_t BlendedWeight = 0;
  // Where the overlay has ink (words other than its key 0) inside Blended:
  // outside that box the blend is the page surface's pixels, so a fade tick
  // copies them and blends only the box. Found again whenever the region or
  // the overlay changed (OverlayGeneration counts every drawing on the
  // overlay).
  struct TInkBox {
    plat::Rect Region{}, Box{};
    std::uint32_t Generation = 0;
    bool Known = false;
  } Ink;
  std::uint32_t OverlayGeneration = 0;
  // The rectangle not yet drawn to the window.
  plat::Rect Unshown{};
  // The page surface is the background except in PageDrawn, the rectangles
  // the last page drew into (all of it when SurfaceFresh: new surfaces or a
  // new background).
  bool SurfaceFresh = true;
  std::vector<plat::Rect> PageDrawn;
  // While a page is drawn, PageDrawn's pixels not yet drawn over: what the
  // new page draws there goes over the background's pixels, and the rest
  // gets them at the end.
  TUnderlay PageUnderlay;
  // The rectangles the last page drawing changed, for the next paint, and
  // those not drawn to the window yet.
  std::vector<plat::Rect> ChangedRects;
  std::vector<plat::Rect> UnshownRects;

  // New surfaces of this size: nothing drawn, all of it to be shown.
  void Reset(int width, int height);
  // The overlay was drawn on: its ink may have moved.
  void OverlayChanged() { ++OverlayGeneration; }
  // A page has been drawn: drawn is what it drew (all of the surface after
  // a fresh copy of the background, when fresh).
  void PageRendered(bool fresh, std::vector<plat::Rect> drawn);
  // Ends the blend: its rectangle, and whatever the last page drawing
  // changed, are to be drawn again from the page surface.
  void EndBlend();
  // Starts a blend of region (not empty) with this weight.
  void StartBlend(const plat::Rect& region, std::uint8_t weight);
  // Ink.Box for Blended on this overlay, found if need be.
  const plat::Rect& InkBox(const TXif& overlay);

  // The window is exposed: all of it is to be drawn.
  void Exposed();
  // Everything due at this paint, as one rectangle.
  plat::Rect Pending() const;
  // Whether the blend covers all that is due (a fade tick): the page
  // surface's part need not be drawn under it.
  bool PendingInsideBlend() const;
  // The paint has drawn everything due.
  void Shown();

 private:
  int Width = 0, Height = 0;
};
