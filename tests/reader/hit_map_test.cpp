#include <gtest/gtest.h>

#include <cmath>

#include "app/reader/hit_map.h"

namespace {

class HitMap : public ::testing::Test {
 protected:
  static constexpr int W = 340;
  static constexpr int H = 450;

  void SetUp() override {
    Map.CreateSurfaces(W, H);
    Map.Hit->Clear(0);
    Map.Overlay->Clear(0);
  }

  THitMap Map;
};

TEST_F(HitMap, NothingPaintedIsControlZero) {
  for (int y = 0; y < H; y += 7)
    for (int x = 0; x < W; x += 5) {
      ASSERT_EQ(Map.ControlAt(x, y), 0);
      ASSERT_EQ(Map.GroupAt(x, y), 0);
    }
  EXPECT_EQ(Map.Hit->Width, W);
  EXPECT_EQ(Map.Overlay->Height, H);
  EXPECT_FALSE(Map.Hit->HasDevice());
}

TEST_F(HitMap, PageCornerTriangles) {
  Map.AddTriangle(1, H - 150, 1, 150, H - 1, 3, 1);              // bottom left
  Map.AddTriangle(W - 1, H - 150, W - 150, W - 1, H - 1, 2, 1);  // bottom right
  EXPECT_EQ(Map.ControlAt(5, H - 5), 3);
  EXPECT_EQ(Map.GroupAt(5, H - 5), 1);
  EXPECT_EQ(Map.ControlAt(140, H - 140), 0);  // inside the bounding square, above the edge
  EXPECT_EQ(Map.ControlAt(W - 5, H - 5), 2);
  EXPECT_EQ(Map.ControlAt(W - 140, H - 140), 0);
  for (int x = 0; x < W; ++x)
    ASSERT_EQ(Map.ControlAt(x, H - 150), 0) << x;  // apex rows paint nothing
  // Row 75 below the apex of the left corner: the left edge stays at 1, the
  // right one has moved 149 / 149 px per row.
  EXPECT_EQ(Map.ControlAt(1, H - 75), 3);
  EXPECT_EQ(Map.ControlAt(75, H - 75), 3);
  EXPECT_EQ(Map.ControlAt(76, H - 75), 0);
  EXPECT_EQ(Map.ControlAt(0, H - 5), 0);
  const TClickRegion* left = Map.FindRegion(3);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->Bounds.left, 1);
  EXPECT_EQ(left->Bounds.top, H - 150);
  EXPECT_EQ(left->Bounds.right, 150);
  EXPECT_EQ(left->Bounds.bottom, H - 1);
}

TEST_F(HitMap, RectanglesAndGroups) {
  Map.AddRect({10, 20, 30, 40}, 4, 2);
  int painted = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (Map.Hit->PixelAt(x, y) != 0) {
        ++painted;
        ASSERT_EQ(Map.Hit->PixelAt(x, y), 131076u);
      }
  EXPECT_EQ(painted, 400);
  EXPECT_EQ(Map.ControlAt(10, 20), 4);
  EXPECT_EQ(Map.GroupAt(29, 39), 2);
  EXPECT_EQ(Map.ControlAt(30, 39), 0);
  EXPECT_EQ(Map.ControlAt(29, 40), 0);
  ASSERT_EQ(Map.Regions.size(), 1u);
  EXPECT_EQ(Map.Regions[0].Id, 4);
  EXPECT_EQ(Map.Regions[0].Bounds.left, 10);
  EXPECT_EQ(Map.Regions[0].Bounds.top, 20);
  EXPECT_EQ(Map.Regions[0].Bounds.right, 30);
  EXPECT_EQ(Map.Regions[0].Bounds.bottom, 40);

  Map.AddRect({50, 5, 60, 25}, 4, 1);  // same control, another group: one record
  ASSERT_EQ(Map.Regions.size(), 1u);
  const TClickRegion* r = Map.FindRegion(4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Bounds.left, 10);
  EXPECT_EQ(r->Bounds.top, 5);
  EXPECT_EQ(r->Bounds.right, 60);
  EXPECT_EQ(r->Bounds.bottom, 40);
  EXPECT_EQ(Map.ControlAt(55, 10), 4);
  EXPECT_EQ(Map.GroupAt(55, 10), 1);
  EXPECT_EQ(Map.GroupAt(15, 25), 2);
  EXPECT_EQ(Map.FindRegion(9), nullptr);

  // A later area paints over an earlier one.
  Map.AddRect({0, 0, 20, 30}, 1, 4);
  EXPECT_EQ(Map.ControlAt(15, 25), 1);
  EXPECT_EQ(Map.GroupAt(15, 25), 4);
  EXPECT_EQ(Map.Regions.size(), 2u);

  Map.ClearRegions();
  EXPECT_TRUE(Map.Regions.empty());
  EXPECT_EQ(Map.FindRegion(4), nullptr);
}

TEST_F(HitMap, RegionBoundsMayBeChangedInPlace) {
  Map.AddTriangle(W - 1, H - 150, W - 150, W - 1, H - 1, 2, 1);
  Map.FindRegion(2)->Bounds.top = 100;
  EXPECT_EQ(Map.FindRegion(2)->Bounds.top, 100);
  EXPECT_EQ(Map.ControlAt(W - 5, 120), 0);  // the painted triangle is unchanged
}

TEST_F(HitMap, AreasOutsideTheSurfaceAreCut) {
  // A window narrower than its controls (a tiny book) must not write past
  // the hit surface.
  Map.AddRect({-30, -30, 5, 5}, 4, 1);
  Map.AddRect({W - 5, H - 5, W + 100, H + 100}, 5, 1);
  Map.AddTriangle(W + 50, H - 150, -200, W + 300, H + 40, 2, 1);
  Map.AddTriangle(10, 10, 20, 5, 10, 3, 1);  // degenerate: nothing painted
  EXPECT_EQ(Map.ControlAt(0, 0), 4);
  EXPECT_EQ(Map.ControlAt(W - 1, H - 1), 2);
  EXPECT_EQ(Map.ControlAt(-1, 0), 0);
  EXPECT_EQ(Map.ControlAt(W, 0), 0);
  EXPECT_EQ(Map.ControlAt(0, H), 0);
  EXPECT_EQ(Map.FindRegion(5)->Bounds.right, W + 100);  // bounds are kept as given
}

TEST_F(HitMap, NoSurfaceMeansNoControl) {
  Map.Hit.reset();
  Map.AddRect({0, 0, 10, 10}, 4, 1);
  EXPECT_EQ(Map.ControlAt(5, 5), 0);
  EXPECT_EQ(Map.GroupAt(5, 5), 0);
  EXPECT_NE(Map.FindRegion(4), nullptr);
}

TEST_F(HitMap, CreateSurfacesReplacesBoth) {
  Map.AddRect({0, 0, 10, 10}, 4, 1);
  Map.CreateSurfaces(20, 30);
  EXPECT_EQ(Map.Hit->Width, 20);
  EXPECT_EQ(Map.Hit->Height, 30);
  EXPECT_EQ(Map.Overlay->Width, 20);
  EXPECT_EQ(Map.Overlay->Height, 30);
  EXPECT_EQ(Map.Regions.size(), 1u);  // the table is emptied only by ClearRegions
}

}  // namespace
