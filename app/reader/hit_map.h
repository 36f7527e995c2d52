// THitMap: the reader window's own controls, as the window lays them out.
// Every control's area is painted into Hit with its identifier
// (group * 65536 + control), so finding the control under the mouse is one
// pixel read; Regions keeps each control's bounding rectangle, and Overlay
// holds the controls' pictures at their places.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/image_surface.h"
#include "platform/api.h"

// The controls, the low 16 bits of a hit-map pixel. The value indexes
// RevealLevels (reader.h).
enum TControlId : std::uint16_t {
  ctNone = 0,          // the page: a press drags the window
  ctLeftButton = 1,    // a button of the left column (its group says which)
  ctNextCorner = 2,    // the next-page corner
  ctPrevCorner = 3,    // the previous-page corner
  ctWindowButton = 4,  // close or minimise (its group says which)
  ctSlider = 5,        // the page slider
};

// Groups, bits 16-23 of a hit-map pixel: which button of a control.
enum TGroupId : std::uint8_t {
  grNone = 0,
  grMain = 1,   // the only one of a corner or the slider
  grAbout = 1,  // left column
  grPrint = 2,
  grBack = 4,
  grClose = 1,  // window buttons
  grMinimise = 2,
};

struct TClickRegion {
  std::int32_t Id = 0;  // control number (the group is not part of the key)
  // Rectangles: half-open, as painted. Triangles: (leftX, apexY, rightX,
  // baseY), the far base corner and the base row included.
  plat::Rect Bounds{};
};

class THitMap {
 public:
  std::unique_ptr<TXif> Hit;
  std::unique_ptr<TXif> Overlay;
  // At most one record per control number, in the order first added.
  std::vector<TClickRegion> Regions;

  // Replaces both surfaces with plain-memory ones of this size (contents
  // undefined until cleared).
  void CreateSurfaces(int width, int height);
  void ClearRegions() { Regions.clear(); }
  // The record of a control, or nullptr. The pointer stays valid until the
  // next AddRegion or ClearRegions; callers may change the bounds in place.
  TClickRegion* FindRegion(int control);
  // Widens the control's record to include these bounds, appending a record
  // when the control has none.
  void AddRegion(int control, const plat::Rect& bounds);
  // Paints a filled triangle (apex row empty, one row per y down to the
  // base) with group * 65536 + control and adds its bounds (leftX, apexY,
  // rightX, baseY). Painting is clipped to the hit surface.
  void AddTriangle(int apexX, int apexY, int leftX, int rightX, int baseY, int control, int group);
  // Paints r (clipped to the hit surface) and adds it as given.
  void AddRect(const plat::Rect& r, int control, int group);
  // Control number (low 16 bits) and group (bits 16-23) at a point; a point
  // outside the hit surface, or no surface, is control 0, group 0.
  int ControlAt(int x, int y) const;
  int GroupAt(int x, int y) const;

 private:
  std::uint32_t PixelAt(int x, int y) const { return Hit ? Hit->PixelAt(x, y) : 0; }
};
