#include "app/reader/hit_map.h"

#include <algorithm>

#include "gfx/text_surface.h"

namespace {

std::uint32_t Identifier(int control, int group) {
  return (static_cast<std::uint32_t>(group & 0xFF) << 16) |
         static_cast<std::uint32_t>(control & 0xFFFF);
}

}  // namespace

void THitMap::CreateSurfaces(int width, int height) {
  Hit.reset();
  Overlay.reset();
  Hit = std::make_unique<TXif>(width, height, false);
  Overlay = std::make_unique<TXif>(width, height, false);
}

TClickRegion* THitMap::FindRegion(int control) {
  auto it = std::find_if(Regions.begin(), Regions.end(),
                         [control](const TClickRegion& r) { return r.Id == control; });
  return it == Regions.end() ? nullptr : &*it;
}

void THitMap::AddRegion(int control, const plat::Rect& bounds) {
  TClickRegion* region = FindRegion(control);
  if (!region) {
    Regions.push_back({control, bounds});
    return;
  }
  // Not Union: a record's bounds are kept as given, even an empty one.
  plat::Rect& b = region->Bounds;
  b = {std::min(b.left, bounds.left), std::min(b.top, bounds.top), std::max(b.right, bounds.right),
       std::max(b.bottom, bounds.bottom)};
}

void THitMap::AddTriangle(int apexX, int apexY, int leftX, int rightX, int baseY, int control,
                          int group) {
  if (Hit) FillTriangle(*Hit, apexX, apexY, leftX, rightX, baseY, Identifier(control, group));
  AddRegion(control, {leftX, apexY, rightX, baseY});
}

void THitMap::AddRect(const plat::Rect& r, int control, int group) {
  // The window's layout derives these from the book's page size, so a
  // small book can put them partly outside the surface: FillRect clips.
  if (Hit && !r.IsEmpty())
    Hit->FillRect(r.left, r.top, r.right - 1, r.bottom - 1, Identifier(control, group));
  AddRegion(control, r);
}

int THitMap::ControlAt(int x, int y) const { return static_cast<int>(PixelAt(x, y) & 0xFFFF); }

int THitMap::GroupAt(int x, int y) const { return static_cast<int>((PixelAt(x, y) >> 16) & 0xFF); }
