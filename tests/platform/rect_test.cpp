#include <gtest/gtest.h>

#include "platform/api.h"

namespace {

using plat::Rect;

// Half-open edges: right and bottom are one past the last column and row.
TEST(Rect, EdgesAreHalfOpen) {
  const Rect r{10, 20, 30, 40};
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 20);
  EXPECT_TRUE(r.Contains(10, 20));
  EXPECT_TRUE(r.Contains(29, 39));
  EXPECT_FALSE(r.Contains(30, 39));
  EXPECT_FALSE(r.Contains(29, 40));
  EXPECT_FALSE(r.Contains(9, 20));
  for (const Rect& empty : {Rect{}, Rect{5, 5, 5, 9}, Rect{5, 5, 9, 5}, Rect{9, 5, 5, 9}}) {
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.Contains(empty.left, empty.top));
  }
}

TEST(Rect, IntersectUnionAndContainment) {
  struct Case {
    Rect a, b, common, both;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
      // Touching edges share nothing.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}},
      // An empty rectangle adds nothing to a union, wherever it lies.
      {{0, 0, 10, 10}, {50, 50, 50, 60}, {50, 50, 10, 10}, {0, 0, 10, 10}},
      {{}, {3, 4, 5, 6}, {3, 4, 0, 0}, {3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.Intersect(c.b), c.common);
    EXPECT_EQ(c.a.Intersect(c.b).IsEmpty(), c.common.IsEmpty());
    EXPECT_EQ(c.a.Union(c.b), c.both);
    EXPECT_EQ(c.b.Union(c.a), c.both);
    if (!c.a.IsEmpty()) {
      EXPECT_TRUE(c.both.Contains(c.a));
    }
    if (!c.b.IsEmpty()) {
      EXPECT_TRUE(c.both.Contains(c.b));
    }
  }
  EXPECT_FALSE((Rect{0, 0, 10, 10}).Contains(Rect{5, 5, 11, 6}));
}

}  // namespace
