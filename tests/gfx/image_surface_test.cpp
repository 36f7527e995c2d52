// TXif: single pixels, outlines, mirroring, zoom and stored pictures.
#include <gtest/gtest.h>

#include <climits>

#include "base/streams.h"
#include "base/book_error.h"
#include "gfx/image_surface.h"
#include "gfx_helpers.h"

using namespace gfxtest;

// Checks TXif as a plain pixel store: single pixels, outlines, mirroring, zooming and loading
// packed pictures. Pictures are written and compared with the top row first, while memory and the
// stored form hold the bottom row first, so the helpers turn the rows around. The loading tests
// build a stored picture, often damage it, and read it through a memory stream. Where a load is
// refused, several of them also check that the earlier picture is still there, so a load must not
// replace the view before the new data has proved good.
TEST(XifPixels, PixelAtReturnsAllThirtyTwoBits) {
  TXif v(2, 2, false);
  v.PutPixel(1, 0, 0xFE123456);
  EXPECT_EQ(v.PixelAt(1, 0), 0xFE123456u);
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(v.Bits)[3], 0xFE123456u);  // top row is the second
}

TEST(XifPixels, OutOfRangePixelsReadZeroAndWriteNothing) {
  TXif v(2, 2, false);
  v.Clear(5);
  // One step past each edge, then the extremes, where computing an offset before the range check
  // would overflow.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MIN, INT_MAX}}) {
    v.PutPixel(x, y, 9);
    EXPECT_EQ(v.PixelAt(x, y), 0u);
  }
  // Round brackets make this four words of value 5; braces would make the two words 4 and 5.
  EXPECT_EQ(Read(v), Words(4, 5));
}

TEST(XifPixels, FrameRect) {
  TXif v(4, 4, false);
  v.Clear(0);
  // Both corners belong to the frame, so equal corners draw one pixel: row 1, column 2 is word 1 *
  // 4 + 2 = 6.
  v.FrameRect(2, 1, 2, 1, 1);  // one pixel
  EXPECT_EQ(Read(v), (Words{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  v.Clear(0);
  v.FrameRect(0, 0, 3, 2, 1);
  EXPECT_EQ(Read(v), (Words{1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  // The edges lie at -2 and 10, outside 0..3. They are dropped, not moved to the border, so the
  // earlier frame stays as it was.
  v.FrameRect(-2, -2, 10, 10, 2);  // clipped: nothing in range is on its outline
  EXPECT_EQ(Read(v), (Words{1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(XifMirror, OddAndEvenWidths) {
  // With an odd width the middle pixel of each row, here 3 and 8, stays in place.
  auto odd = Picture(5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  odd->Mirror();
  EXPECT_EQ(Read(*odd), (Words{5, 4, 3, 2, 1, 10, 9, 8, 7, 6}));
  auto even = Picture(4, 1, {1, 2, 3, 4});
  even->Mirror();
  EXPECT_EQ(Read(*even), (Words{4, 3, 2, 1}));
  auto one = Picture(1, 3, {1, 2, 3});
  one->Mirror();
  EXPECT_EQ(Read(*one), (Words{1, 2, 3}));
}

TEST(XifZoom, UpMakesBlocks) {
  auto p = Picture(2, 2, {1, 2, 3, 4});
  auto z = p->Zoom(4, 4);
  EXPECT_EQ(z->DC, nullptr);
  EXPECT_EQ(Read(*z), (Words{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
}

TEST(XifZoom, DownTakesEverySecondPixel) {
  auto p = Numbered(4, 4, 0);
  auto z = p->Zoom(2, 2);
  // The values carry their position: 0x202 is row 2, column 2.
  EXPECT_EQ(Read(*z), (Words{0x000, 0x002, 0x200, 0x202}));
}

TEST(XifZoom, ThreeToTwo) {
  auto p = Picture(3, 1, {7, 8, 9});
  auto z = p->Zoom(2, 1);
  // The source column is x * 3 / 2 rounded down: 0 gives 0 and 1 gives 1, so the 9 is not sampled.
  EXPECT_EQ(Read(*z), (Words{7, 8}));
}

TEST(XifZoom, SameSizeIsACopyAndOddFactorsStayInside) {
  auto p = Numbered(7, 5, 0x10000);
  EXPECT_EQ(Read(*p->Zoom(7, 5)), Read(*p));
  auto big = p->Zoom(23, 17);  // every sample must come from inside the source
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      // The low byte is the source column and the next byte the row, so a sample from outside the
      // 7 x 5 source shows up as too large a number.
      const std::uint32_t v = big->PixelAt(x, y);
      ASSERT_LT(v & 0xFF, 7u);
      ASSERT_LT((v >> 8) & 0xFF, 5u);
    }
  auto small = p->Zoom(1, 1);
  EXPECT_EQ(small->PixelAt(0, 0), 0x10000u);
}

TEST(XifZoom, ZeroOrNegativeSizeOrEmptySourceGivesAnEmptyPicture) {
  auto p = Picture(2, 2, {1, 2, 3, 4});
  // One bad side is enough to make both sides 0, and callers get an empty picture, not a null
  // pointer.
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {0, 0}, {-3, 2}}) {
    auto z = p->Zoom(w, h);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Width, 0);
    EXPECT_EQ(z->Height, 0);
  }
  TXif empty(0, 3, false);
  auto z = empty.Zoom(4, 4);
  EXPECT_EQ(z->Width, 0);
  EXPECT_EQ(z->Height, 0);
}

// ---- Stored pictures --------------------------------------------------------

namespace {

const Words TopRow{0x00010203, 0xFF040506, 0x00070809, 0x000A0B0C, 0x000D0E0F, 0x00101112};

TMemFile StreamOf(std::vector<std::uint8_t> bytes) { return TMemFile(std::move(bytes)); }

}  // namespace

TEST(XifLoad, ReadsPixelsAndLeavesTheStreamAfterThePicture) {
  auto bytes = StoredPicture(3, 2, RawBottomUp(3, 2, TopRow));
  const auto length = static_cast<std::int32_t>(bytes.size());
  bytes.push_back(0x5A);  // the next record
  TMemFile f = StreamOf(bytes);
  TXif v;
  v.LoadFromStream(f);
  EXPECT_EQ(v.Width, 3);
  EXPECT_EQ(v.Height, 2);
  EXPECT_EQ(v.DC, nullptr);  // stays plain
  EXPECT_EQ(Read(v), TopRow);
  EXPECT_EQ(f.Position(), length);
}

TEST(XifLoad, ReplacesAnEarlierPicture) {
  TXif v(10, 10, false);
  TMemFile f = StreamOf(StoredPicture(3, 2, RawBottomUp(3, 2, TopRow)));
  v.LoadFromStream(f);
  EXPECT_EQ(v.Width, 3);
  EXPECT_EQ(Read(v), TopRow);
}

TEST(XifLoad, EmptyPicture) {
  TMemFile f = StreamOf(StoredPicture(0, 0, {}));
  TXif v(4, 4, false);
  v.LoadFromStream(f);
  EXPECT_EQ(v.Width, 0);
  EXPECT_EQ(v.Height, 0);
}

TEST(XifLoad, ShortPixelBlockIsPaddedWithZero) {
  auto raw = RawBottomUp(3, 2, TopRow);
  raw.resize(10);  // 2.5 pixels of the bottom row
  TMemFile f = StreamOf(StoredPicture(3, 2, raw));
  TXif v;
  v.LoadFromStream(f);
  // Bottom row (y = 1) first in memory: words 3, 4 complete, then two bytes.
  EXPECT_EQ(v.PixelAt(0, 1), TopRow[3]);
  EXPECT_EQ(v.PixelAt(1, 1), TopRow[4]);
  EXPECT_EQ(v.PixelAt(2, 1), TopRow[5] & 0xFFFF);
  EXPECT_EQ(v.PixelAt(0, 0), 0u);
  EXPECT_EQ(v.PixelAt(2, 0), 0u);
}

TEST(XifLoad, LongPixelBlockIsCut) {
  auto raw = RawBottomUp(3, 2, TopRow);
  raw.insert(raw.end(), 4000, 0xAB);
  TMemFile f = StreamOf(StoredPicture(3, 2, raw));
  TXif v;
  v.LoadFromStream(f);
  EXPECT_EQ(Read(v), TopRow);
}

TEST(XifLoad, TinyPictureThatInflatesFarBeyondItsSizeIsRefused) {
  // 1 x 1 declared, 8 MB of pixels stored: refused without inflating to the
  // general chunk limit, and the view is left as it was.
  TMemFile f = StreamOf(StoredPicture(1, 1, std::vector<std::uint8_t>(8u << 20, 0)));
  TXif v(2, 2, false);
  EXPECT_THROW(v.LoadFromStream(f), BookError);
  EXPECT_EQ(v.Width, 2);
}

TEST(XifLoad, LoadPixelsWritesAtMostTheView) {
  TXif v(2, 1, false);
  // 64 bytes for a view that holds 2 * 4 = 8.
  const auto packed = Pack(std::vector<std::uint8_t>(64, 0x11));
  v.LoadPixels(packed.data(), packed.size());
  EXPECT_EQ(Read(v), Words(2, 0x11111111));
  const auto few = Pack({1, 2, 3});
  v.LoadPixels(few.data(), few.size());
  // The second pixel was 0x11111111 and is now 0: whatever the data does not reach is cleared, not
  // left over from the previous load.
  EXPECT_EQ(Read(v), (Words{0x00030201, 0}));
}

struct BadHeader {
  std::int32_t w, h;
};

class XifLoadBadSize : public ::testing::TestWithParam<BadHeader> {};

TEST_P(XifLoadBadSize, IsRefusedBeforeAllocating) {
  const auto [w, h] = GetParam();
  // A tiny real pixel stream: the sizes alone must decide.
  TMemFile f = StreamOf(StoredPicture(w, h, {0, 0, 0, 0}));
  TXif v(1, 1, false);
  v.PutPixel(0, 0, 42);
  EXPECT_THROW(v.LoadFromStream(f), BookError);
  EXPECT_EQ(v.Width, 1);  // left as it was
  EXPECT_EQ(v.PixelAt(0, 0), 42u);
}

// 65536 x 65536 is 2^32 and wraps to 0 in 32 bits, and INT_MAX x 2 overflows a signed int, so a
// check on a narrow product would let them through. 16384 x 16384 is 2^28 pixels, or 1 GiB at four
// bytes each.
INSTANTIATE_TEST_SUITE_P(Sizes, XifLoadBadSize,
                         ::testing::Values(BadHeader{-1, 1}, BadHeader{1, -1},
                                           BadHeader{INT_MIN, INT_MIN}, BadHeader{65536, 65536},
                                           BadHeader{INT_MAX, 2}, BadHeader{16385, 1},
                                           BadHeader{16384, 16384}),
                         [](const ::testing::TestParamInfo<BadHeader>& info) {
                           return gfxtest::CaseName({info.param.w, info.param.h});
                         });

TEST(XifLoad, LargestAllowedSizeIsAccepted) {
  // MaxPictureSide wide, one row: within the pixel limit.
  const int w = TXif::MaxPictureSide;
  TMemFile f = StreamOf(StoredPicture(w, 1, std::vector<std::uint8_t>(std::size_t(w) * 4, 0)));
  TXif v;
  EXPECT_NO_THROW(v.LoadFromStream(f));
  EXPECT_EQ(v.Width, w);
}

TEST(XifLoad, PackedLengthPastTheEndThrows) {
  auto bytes = StoredPicture(3, 2, RawBottomUp(3, 2, TopRow));
  bytes.resize(bytes.size() - 5);
  TMemFile f = StreamOf(bytes);
  TXif v;
  EXPECT_THROW(v.LoadFromStream(f), BookError);

  auto huge = StoredPicture(3, 2, RawBottomUp(3, 2, TopRow));
  huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;  // 4 GiB claimed
  TMemFile g = StreamOf(huge);
  EXPECT_THROW(v.LoadFromStream(g), BookError);
}

TEST(XifLoad, TruncatedHeaderThrows) {
  // Seven of the twelve header bytes: the length is complete, but the width lacks its last byte.
  TMemFile f = StreamOf({1, 0, 0, 0, 3, 0, 0});
  TXif v;
  EXPECT_THROW(v.LoadFromStream(f), BookError);
}

TEST(XifLoad, DamagedStreamThrowsAndKeepsTheView) {
  auto bytes = StoredPicture(3, 2, RawBottomUp(3, 2, TopRow));
  for (std::size_t i = 12 + 10; i < bytes.size(); i += 3) bytes[i] ^= 0x5A;
  TMemFile f = StreamOf(bytes);
  TXif v(1, 1, false);
  v.PutPixel(0, 0, 42);
  EXPECT_THROW(v.LoadFromStream(f), BookError);
  EXPECT_EQ(v.Width, 1);
  EXPECT_EQ(v.PixelAt(0, 0), 42u);
}
