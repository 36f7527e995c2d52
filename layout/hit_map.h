// Hit map of the reader window's own controls. Every control's area is
// painted into HitSurface with its identifier (group * 65536 + control), so
// finding the control under the mouse is one pixel read; ClickRegions keeps
// each control's bounding rectangle, and OverlaySurface holds the controls'
// pictures at their places.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/image_surface.h"

struct TClickRegion {
    int32_t Id = 0;      // control number (the group is not part of the key)
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;   // rectangles: one past the last column; triangles: far base corner
    int32_t Bottom = 0;  // rectangles: one past the last row; triangles: the base row
};

extern std::unique_ptr<TXif> HitSurface;
extern std::unique_ptr<TXif> OverlaySurface;
// At most one record per control number, in the order first added.
extern std::vector<TClickRegion> ClickRegions;

// Replaces both surfaces with plain-memory ones of this size (contents
// undefined until cleared).
void CreateHitSurfaces(int width, int height);
void ClearRegions();
// The record of a control, or nullptr. The pointer stays valid until the
// next AddRegion or ClearRegions; callers may change the bounds in place.
TClickRegion* FindRegion(int control);
// Widens the control's record to include these bounds, appending a record
// when the control has none.
void AddRegion(int control, int left, int top, int right, int bottom);
// Paints a filled triangle (apex row empty, one row per y down to the base)
// with group * 65536 + control and adds its bounds (leftX, apexY, rightX,
// baseY). Painting is clipped to the hit surface.
void AddTriangle(int apexX, int apexY, int leftX, int rightX, int baseY, int control, int group);
// Paints left..right-1 x top..bottom-1 (clipped to the hit surface) and adds
// the bounds as given.
void AddRect(int left, int top, int right, int bottom, int control, int group);
// Control number (low 16 bits) and group (bits 16-23) at a point; a point
// outside the hit surface, or no surface, is control 0, group 0.
int ControlAt(int x, int y);
int GroupAt(int x, int y);
