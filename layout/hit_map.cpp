/*
 * Records each control's area in two forms: identifier pixels in HitSurface, which ControlAt and
 * GroupAt take apart again, and a bounding box in ClickRegions. AddRect and AddTriangle feed both.
 * With no surface created yet they still add the box, but nothing is painted. ClearRegions drops
 * the boxes and leaves the pixels, while CreateHitSurfaces does the reverse.
 */
#include "layout/hit_map.h"

#include <algorithm>

#include "gfx/text_surface.h"

std::unique_ptr<TXif> HitSurface;
std::unique_ptr<TXif> OverlaySurface;
std::vector<TClickRegion> ClickRegions;

namespace {

std::uint32_t Identifier(int control, int group) {
    // Control 5 in group 2 gives 0x020005. The masks keep a negative or oversized number from
    // spilling into the other field.
    return (static_cast<std::uint32_t>(group & 0xFF) << 16) |
           static_cast<std::uint32_t>(control & 0xFFFF);
}

std::uint32_t HitPixel(int x, int y) { return HitSurface ? HitSurface->PixelAt(x, y) : 0; }

}  // namespace

void CreateHitSurfaces(int width, int height) {
    HitSurface.reset();
    OverlaySurface.reset();
    HitSurface = std::make_unique<TXif>(width, height, false);
    OverlaySurface = std::make_unique<TXif>(width, height, false);
}

void ClearRegions() { ClickRegions.clear(); }

TClickRegion* FindRegion(int control) {
    auto it = std::find_if(ClickRegions.begin(), ClickRegions.end(),
                           [control](const TClickRegion& r) { return r.Id == control; });
    return it == ClickRegions.end() ? nullptr : &*it;
}

void AddRegion(int control, int left, int top, int right, int bottom) {
    TClickRegion* region = FindRegion(control);
    if (!region) {
        ClickRegions.push_back({control, left, top, right, bottom});
        return;
    }
    // Several shapes of one control share a single box, gaps included: columns 10 to 20 joined
    // with 30 to 40 give 10 to 40.
    region->Left = std::min(region->Left, left);
    region->Top = std::min(region->Top, top);
    region->Right = std::max(region->Right, right);
    region->Bottom = std::max(region->Bottom, bottom);
}

void AddTriangle(int apexX, int apexY, int leftX, int rightX, int baseY, int control, int group) {
    if (HitSurface)
        FillTriangle(*HitSurface, apexX, apexY, leftX, rightX, baseY, Identifier(control, group));
    AddRegion(control, leftX, apexY, rightX, baseY);
}

void AddRect(int left, int top, int right, int bottom, int control, int group) {
    // The window's layout derives these from the book's page size, so a
    // small book can put them partly outside the surface: FillRect clips.
    if (HitSurface && right > left && bottom > top)
        HitSurface->FillRect(left, top, right - 1, bottom - 1, Identifier(control, group));
    // The box is kept unclipped, and even an empty rectangle, which paints nothing, gets one.
    AddRegion(control, left, top, right, bottom);
}

int ControlAt(int x, int y) { return static_cast<int>(HitPixel(x, y) & 0xFFFF); }

int GroupAt(int x, int y) { return static_cast<int>((HitPixel(x, y) >> 16) & 0xFF); }
