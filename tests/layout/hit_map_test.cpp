#include <gtest/gtest.h>

#include <cmath>

#include "layout/hit_map.h"

namespace {

class HitMap : public ::testing::Test {
protected:
    static constexpr int W = 340;
    static constexpr int H = 450;

    void SetUp() override {
        ClearRegions();
        CreateHitSurfaces(W, H);
        HitSurface->Clear(0);
        OverlaySurface->Clear(0);
    }
    void TearDown() override {
        ClearRegions();
        HitSurface.reset();
        OverlaySurface.reset();
    }
};

TEST_F(HitMap, NothingPaintedIsControlZero) {
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5) {
            ASSERT_EQ(ControlAt(x, y), 0);
            ASSERT_EQ(GroupAt(x, y), 0);
        }
    EXPECT_EQ(HitSurface->Width, W);
    EXPECT_EQ(OverlaySurface->Height, H);
    EXPECT_FALSE(HitSurface->HasDevice());
}

TEST_F(HitMap, PageCornerTriangles) {
    AddTriangle(1, H - 150, 1, 150, H - 1, 3, 1);          // bottom left
    AddTriangle(W - 1, H - 150, W - 150, W - 1, H - 1, 2, 1);  // bottom right
    EXPECT_EQ(ControlAt(5, H - 5), 3);
    EXPECT_EQ(GroupAt(5, H - 5), 1);
    EXPECT_EQ(ControlAt(140, H - 140), 0);  // inside the bounding square, above the edge
    EXPECT_EQ(ControlAt(W - 5, H - 5), 2);
    EXPECT_EQ(ControlAt(W - 140, H - 140), 0);
    for (int x = 0; x < W; ++x)
        ASSERT_EQ(ControlAt(x, H - 150), 0) << x;  // apex rows paint nothing
    // Row 75 below the apex of the left corner: the left edge stays at 1, the
    // right one has moved 149 / 149 px per row.
    EXPECT_EQ(ControlAt(1, H - 75), 3);
    EXPECT_EQ(ControlAt(75, H - 75), 3);
    EXPECT_EQ(ControlAt(76, H - 75), 0);
    EXPECT_EQ(ControlAt(0, H - 5), 0);
    const TClickRegion* left = FindRegion(3);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Left, 1);
    EXPECT_EQ(left->Top, H - 150);
    EXPECT_EQ(left->Right, 150);
    EXPECT_EQ(left->Bottom, H - 1);
}

TEST_F(HitMap, RectanglesAndGroups) {
    AddRect(10, 20, 30, 40, 4, 2);
    int painted = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (HitSurface->PixelAt(x, y) != 0) {
                ++painted;
                ASSERT_EQ(HitSurface->PixelAt(x, y), 131076u);
            }
    EXPECT_EQ(painted, 400);
    EXPECT_EQ(ControlAt(10, 20), 4);
    EXPECT_EQ(GroupAt(29, 39), 2);
    EXPECT_EQ(ControlAt(30, 39), 0);
    EXPECT_EQ(ControlAt(29, 40), 0);
    ASSERT_EQ(ClickRegions.size(), 1u);
    EXPECT_EQ(ClickRegions[0].Id, 4);
    EXPECT_EQ(ClickRegions[0].Left, 10);
    EXPECT_EQ(ClickRegions[0].Top, 20);
    EXPECT_EQ(ClickRegions[0].Right, 30);
    EXPECT_EQ(ClickRegions[0].Bottom, 40);

    AddRect(50, 5, 60, 25, 4, 1);  // same control, another group: one record
    ASSERT_EQ(ClickRegions.size(), 1u);
    const TClickRegion* r = FindRegion(4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Left, 10);
    EXPECT_EQ(r->Top, 5);
    EXPECT_EQ(r->Right, 60);
    EXPECT_EQ(r->Bottom, 40);
    EXPECT_EQ(ControlAt(55, 10), 4);
    EXPECT_EQ(GroupAt(55, 10), 1);
    EXPECT_EQ(GroupAt(15, 25), 2);
    EXPECT_EQ(FindRegion(9), nullptr);

    // A later area paints over an earlier one.
    AddRect(0, 0, 20, 30, 1, 4);
    EXPECT_EQ(ControlAt(15, 25), 1);
    EXPECT_EQ(GroupAt(15, 25), 4);
    EXPECT_EQ(ClickRegions.size(), 2u);

    ClearRegions();
    EXPECT_TRUE(ClickRegions.empty());
    EXPECT_EQ(FindRegion(4), nullptr);
}

TEST_F(HitMap, RegionBoundsMayBeChangedInPlace) {
    AddTriangle(W - 1, H - 150, W - 150, W - 1, H - 1, 2, 1);
    FindRegion(2)->Top = 100;
    EXPECT_EQ(FindRegion(2)->Top, 100);
    EXPECT_EQ(ControlAt(W - 5, 120), 0);  // the painted triangle is unchanged
}

TEST_F(HitMap, AreasOutsideTheSurfaceAreCut) {
    // A window narrower than its controls (a tiny book) must not write past
    // the hit surface.
    AddRect(-30, -30, 5, 5, 4, 1);
    AddRect(W - 5, H - 5, W + 100, H + 100, 5, 1);
    AddTriangle(W + 50, H - 150, -200, W + 300, H + 40, 2, 1);
    AddTriangle(10, 10, 20, 5, 10, 3, 1);  // degenerate: nothing painted
    EXPECT_EQ(ControlAt(0, 0), 4);
    EXPECT_EQ(ControlAt(W - 1, H - 1), 2);
    EXPECT_EQ(ControlAt(-1, 0), 0);
    EXPECT_EQ(ControlAt(W, 0), 0);
    EXPECT_EQ(ControlAt(0, H), 0);
    EXPECT_EQ(FindRegion(5)->Right, W + 100);  // bounds are kept as given
}

TEST_F(HitMap, NoSurfaceMeansNoControl) {
    HitSurface.reset();
    AddRect(0, 0, 10, 10, 4, 1);
    EXPECT_EQ(ControlAt(5, 5), 0);
    EXPECT_EQ(GroupAt(5, 5), 0);
    EXPECT_NE(FindRegion(4), nullptr);
}

TEST_F(HitMap, CreateHitSurfacesReplacesBoth) {
    AddRect(0, 0, 10, 10, 4, 1);
    CreateHitSurfaces(20, 30);
    EXPECT_EQ(HitSurface->Width, 20);
    EXPECT_EQ(HitSurface->Height, 30);
    EXPECT_EQ(OverlaySurface->Width, 20);
    EXPECT_EQ(OverlaySurface->Height, 30);
    EXPECT_EQ(ClickRegions.size(), 1u);  // the table is emptied only by ClearRegions
}

}  // namespace
