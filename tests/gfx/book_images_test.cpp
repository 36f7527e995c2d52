// Book images and the link map.
#include <gtest/gtest.h>

#include <climits>

#include "base/streams.h"
#include "base/book_error.h"
#include "gfx/link_map.h"
#include "gfx/book_images.h"
#include "gfx_helpers.h"

using namespace gfxtest;

namespace {

// Tests the reading of image records into the global Images list and the grid that maps page cells
// to links. A record is built here as the reader expects it: a four-byte ascent, one overhang
// byte, then a stored picture with its bottom row first. AddImage takes one record from the stream
// on each call and appends it, so an image's index is its place in the chunk. The link map tests
// need no shared state and work on grids of their own.
std::vector<std::uint8_t> ImageRecord(std::int32_t ascent, std::uint8_t overhang, int w, int h,
                                      std::uint32_t colour) {
  std::vector<std::uint8_t> b;
  PutU32(b, static_cast<std::uint32_t>(ascent));
  b.push_back(overhang);
  const auto pic = StoredPicture(w, h, RawBottomUp(w, h, Words(std::size_t(w) * h, colour)));
  b.insert(b.end(), pic.begin(), pic.end());
  return b;
}

class ImagesTest : public ::testing::Test {
 protected:
  TBookImages Images;
};

}  // namespace

TEST_F(ImagesTest, RecordsAreReadInOrderAndTheStreamEndsAtTheChunkEnd) {
  std::vector<std::uint8_t> chunk = ImageRecord(13, 1, 4, 16, 0x00112233);
  const auto second = ImageRecord(-2, 0, 2, 3, 0x00445566);
  chunk.insert(chunk.end(), second.begin(), second.end());
  TMemFile f{chunk};
  AddImage(Images, f);
  AddImage(Images, f);
  EXPECT_EQ(f.Position(), f.Size());
  ASSERT_EQ(Images.size(), 2u);
  EXPECT_EQ(Images[0]->Ascent, 13);
  EXPECT_EQ(Images[0]->Overhang, 1);
  EXPECT_EQ(Images[0]->Width(), 4);
  EXPECT_EQ(Images[0]->Height(), 16);
  EXPECT_EQ(Images[0]->Width() - Images[0]->Overhang, 3);  // advance
  EXPECT_EQ(Images[0]->Image->DC, nullptr);
  EXPECT_EQ(Images[0]->Image->PixelAt(3, 15), 0x00112233u);
  EXPECT_EQ(Images[1]->Ascent, -2);
  EXPECT_EQ(Images[1]->Image->PixelAt(1, 2), 0x00445566u);
}

TEST_F(ImagesTest, ClearingRestartsNumbering) {
  TMemFile f{ImageRecord(1, 0, 1, 1, 7)};
  AddImage(Images, f);
  Images.clear();
  EXPECT_TRUE(Images.empty());
  TMemFile g{ImageRecord(2, 0, 1, 1, 8)};
  AddImage(Images, g);
  ASSERT_EQ(Images.size(), 1u);
  EXPECT_EQ(Images[0]->Ascent, 2);
}

TEST_F(ImagesTest, DamagedRecordThrowsAndAddsNothing) {
  auto record = ImageRecord(1, 0, 2, 2, 7);
  TMemFile cut{std::vector<std::uint8_t>(record.begin(), record.begin() + 3)};
  EXPECT_THROW(AddImage(Images, cut), BookError);
  record.pop_back();
  TMemFile shortened{record};
  EXPECT_THROW(AddImage(Images, shortened), BookError);
  EXPECT_TRUE(Images.empty());
}

TEST(ImageItem, EmptyItem) {
  TImageItem item;
  EXPECT_EQ(item.Width(), 0);
  EXPECT_EQ(item.Height(), 0);
}

// ---- Link map ---------------------------------------------------------------

struct FillCase {
  int x1, y1, x2, y2;
  int fx1, fy1, fx2, fy2;  // expected filled cells, inclusive; fx1 > fx2: none
};

class LinkMapFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(LinkMapFill, ClampsToTheGrid) {
  const FillCase c = GetParam();
  T2D map(10, 10);
  map.FillRect(c.x1, c.y1, c.x2, c.y2, 77);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool in = x >= c.fx1 && x <= c.fx2 && y >= c.fy1 && y <= c.fy2;
      ASSERT_EQ(map.Get(x, y), in ? 77u : 0u) << x << "," << y;
    }
}

// Each corner is clamped on its own to 0..9, and both ends are filled. So 12..15 becomes 9..9 and
// marks the corner cell although the rectangle lies outside. Corners in reverse order, as in 5 to
// 3, are not swapped and fill nothing. The INT_MIN to INT_MAX case would overflow if a width were
// computed before clamping.
INSTANTIATE_TEST_SUITE_P(Cases, LinkMapFill,
                         ::testing::Values(FillCase{-5, -5, 3, 3, 0, 0, 3, 3},
                                           FillCase{8, 2, 20, 2, 8, 2, 9, 2},
                                           FillCase{12, 12, 15, 15, 9, 9, 9, 9},
                                           FillCase{5, 0, 3, 0, 1, 0, 0, 0},
                                           FillCase{0, 0, 9, 9, 0, 0, 9, 9},
                                           FillCase{INT_MIN, 4, INT_MAX, 4, 0, 4, 9, 4}),
                         // Named by the rectangle filled.
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                           const FillCase& c = info.param;
                           return gfxtest::CaseName({c.x1, c.y1, c.x2, c.y2});
                         });

TEST(LinkMap, LayoutIsTopDownAndTheLastFillWins) {
  T2D map(4, 3);
  EXPECT_EQ(map.Get(3, 2), 0u);  // starts empty
  map.FillRect(0, 0, 2, 2, 1);
  // The fills overlap in cells (1,1) to (2,2), which take the later value.
  map.FillRect(1, 1, 3, 2, 2);
  map.Seek(2, 1);
  // Row 1 of a grid 4 wide starts at cell 4, and column 2 makes it 6.
  EXPECT_EQ(map.Cursor, map.Cells.data() + 6);
  EXPECT_EQ(map.Get(0, 0), 1u);
  EXPECT_EQ(map.Get(1, 1), 2u);
  EXPECT_EQ(map.Get(3, 2), 2u);
  EXPECT_EQ(map.Get(-1, 0), 0u);  // outside reads empty
  EXPECT_EQ(map.Get(4, 0), 0u);
  // A value that needs the full pointer width; cells of 32 bits would cut it on a 64-bit system.
  const std::uintptr_t big = ~std::uintptr_t{0} - 3;  // addresses fit whole
  map.FillRect(0, 0, 0, 0, big);
  EXPECT_EQ(map.Get(0, 0), big);
}

TEST(LinkMap, EmptyGridIgnoresFills) {
  T2D map(0, 5);
  map.FillRect(0, 0, 3, 3, 1);
  EXPECT_EQ(map.Get(0, 0), 0u);
  map.Create(-2, -2);
  EXPECT_EQ(map.Width, 0);
  // Nothing to compare here: the fill only has to return without touching the empty cell store.
  map.FillRect(-1, -1, 1, 1, 1);
}
