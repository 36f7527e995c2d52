// Plain-memory views: layout, fills, copies, keyed copies and blends,
// including rectangles that leave either view.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "gfx/pixel_loops.h"
#include "gfx/pixel_view.h"
#include "platform/common/seams.h"
#include "gfx_helpers.h"

using namespace gfxtest;

TEST(ViewLayout, RowsAreStoredBottomUpWithoutPadding) {
  tview v(2, 2, false);
  EXPECT_EQ(v.Stride, 8);
  const auto* words = reinterpret_cast<std::uint32_t*>(v.Bits);
  v.Seek(0, 0);
  EXPECT_EQ(v.Cursor, v.Bits + 8);  // (0, 0) is the third word
  v.Seek(0, 1);
  EXPECT_EQ(v.Cursor, v.Bits);  // (0, 1) is the first
  v.Seek(1, 0);
  v.NextRow();
  EXPECT_EQ(v.Cursor, v.Bits + 4);  // one picture row down = one stride lower

  v.FillRect(0, 0, 1, 0, 0x00AABBCC);  // top row
  v.FillRect(0, 1, 1, 1, 0x00112233);
  EXPECT_EQ(words[0], 0x00112233u);
  EXPECT_EQ(words[2], 0x00AABBCCu);
  // Bytes in memory: blue, green, red, spare.
  EXPECT_EQ(v.Bits[8], 0xCC);
  EXPECT_EQ(v.Bits[9], 0xBB);
  EXPECT_EQ(v.Bits[10], 0xAA);
  EXPECT_EQ(v.Bits[11], 0x00);
}

TEST(ViewLayout, OnePixelViewIsFirstAndLastRow) {
  tview v(1, 1, false);
  v.Seek(0, 0);
  EXPECT_EQ(v.Cursor, v.Bits);
}

TEST(ViewLayout, SetSizeReplacesTheBlock) {
  tview v(3, 2, false);
  v.SetSize(5, 4, false);
  EXPECT_EQ(v.Width, 5);
  EXPECT_EQ(v.Height, 4);
  EXPECT_EQ(v.Stride, 20);
  v.Clear(7);
  EXPECT_EQ(Read(v), Words(20, 7));
  v.SetSize(-3, 4, false);  // nonsense sizes give an empty view
  EXPECT_EQ(v.Width, 0);
  EXPECT_EQ(v.Stride, 0);
}

// A block that cannot be had throws bad_alloc and leaves the view empty,
// never sized over missing pixels: drawing into it afterwards is harmless.
// Views that share one block keep it while any of them holds it, and let
// go of it when released or resized; their pixels stay their own.
TEST(ViewLayout, ASharedBlockLivesAsLongAsAViewHoldsIt) {
  std::shared_ptr<std::uint32_t[]> store(new std::uint32_t[6]);
  const std::weak_ptr<std::uint32_t[]> watch = store;
  tview a, b;
  a.SetSizeShared(2, 1, store, store.get());
  b.SetSizeShared(2, 2, store, store.get() + 2);
  store.reset();
  a.Clear(0x111111);
  b.Clear(0x222222);
  EXPECT_EQ(a.Width, 2);
  EXPECT_EQ(b.Stride, 8);
  EXPECT_EQ(*a.PixelAddress(1, 0), 0x111111u);
  EXPECT_EQ(*b.PixelAddress(0, 0), 0x222222u);
  a.Release();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(*b.PixelAddress(1, 1), 0x222222u);
  b.SetSize(1, 1, false);
  EXPECT_TRUE(watch.expired());
}

TEST(ViewLayout, ARefusedBlockThrowsAndLeavesTheViewEmpty) {
  struct Case {
    const char* what;
    int width, height;
    bool device;
    std::int64_t refuseFrom;  // sections of at least this many bytes refused
  } cases[] = {
      {"beyond the pixel limit", 1 << 15, (1 << 13) + 1, false, 0},
      {"a section wider than the platform makes", 70000, 1, true, 0},
      {"a section the platform refuses", 300, 300, true, 300 * 300 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::detail::RefuseSectionsFrom(c.refuseFrom);
    tview v(4, 4, c.device);
    EXPECT_THROW(v.SetSize(c.width, c.height, c.device), std::bad_alloc);
    EXPECT_EQ(v.Width, 0);
    EXPECT_EQ(v.Height, 0);
    EXPECT_EQ(v.Bits, nullptr);
    EXPECT_FALSE(v.HasDevice());
    v.Clear(0x00FFFFFF);
    tview target(8, 8, false);
    v.CopyTo(target, 0, 0);
    target.CopyTo(v, 0, 0);
    EXPECT_THROW(tview(c.width, c.height, c.device), std::bad_alloc) << "constructed";
    plat::detail::RefuseSectionsFrom(0);
  }
}

TEST(ViewFill, FillRectIsInclusiveAndClipped) {
  tview v(4, 3, false);
  v.Clear(0);
  v.FillRect(1, 1, 2, 2, 9);
  EXPECT_EQ(Read(v), (Words{0, 0, 0, 0, 0, 9, 9, 0, 0, 9, 9, 0}));
  v.FillRect(5, 0, 4, 2, 1);      // x2 = x1 - 1: nothing
  v.FillRect(-10, -10, 0, 0, 2);  // sticks out top-left: only (0, 0)
  v.FillRect(3, 2, 100, 100, 3);  // sticks out bottom-right: only (3, 2)
  v.FillRect(10, 0, 20, 2, 4);    // wholly outside: nothing
  EXPECT_EQ(Read(v), (Words{2, 0, 0, 0, 0, 9, 9, 0, 0, 9, 9, 3}));
}

TEST(ViewCopy, CopyToCutsAtTheRightEdge) {
  tview target(100, 100, false);
  target.Clear(1);
  auto source = Numbered(10, 10, 0x100000);
  source->CopyTo(target, 95, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const std::uint32_t want =
          (x >= 95 && y < 10) ? 0x100000 + std::uint32_t(y) * 256 + std::uint32_t(x - 95) : 1;
      ASSERT_EQ(*target.PixelAddress(x, y), want) << x << "," << y;
    }
}

TEST(ViewCopy, CopyRectTakesTheSourceRectangle) {
  auto source = Numbered(4, 4, 0);
  tview target(3, 3, false);
  target.Clear(0xEE);
  source->CopyRect(target, 1, 0, 2, 2, 2, 1);
  EXPECT_EQ(Read(target), (Words{0xEE, 0x102, 0x103, 0xEE, 0x202, 0x203, 0xEE, 0xEE, 0xEE}));
}

TEST(ViewCopy, CopyFromFillsTheWholeView) {
  auto source = Numbered(4, 4, 0);
  tview part(2, 2, false);
  part.CopyFrom(*source, 1, 2);
  EXPECT_EQ(Read(part), (Words{0x201, 0x202, 0x301, 0x302}));
}

TEST(ViewCopy, KeyComparesAllThirtyTwoBits) {
  const std::uint32_t key = 0x00F2F6EC;
  auto source = Picture(3, 1, {key, 0x01F2F6EC, 0x00123456});
  tview target(3, 1, false);
  target.Clear(0x00AAAAAA);
  source->CopyKeyedTo(target, 0, 0, key);
  EXPECT_EQ(Read(target), (Words{0x00AAAAAA, 0x01F2F6EC, 0x00123456}));
}

TEST(ViewBlend, RoundingOfOneKnownCase) {
  // Each product is truncated on its own: 200*26/256 = 20, 100*230/256 = 89.
  auto source = Picture(1, 1, {0x00646464});  // 100 in every colour byte
  tview target(1, 1, false);
  target.Clear(0x7FC8C8C8);  // 200 in every colour byte, spare 0x7F
  source->BlendTo(target, 0, 0, 0x00FFFFFF, 26);
  EXPECT_EQ(*target.PixelAddress(0, 0), 0x7F6D6D6Du);  // 109 = 0x6D, spare kept
}

TEST(ViewBlend, ChannelsAreBlendedIndependently) {
  // Extreme bytes next to each other must not carry into the neighbour.
  const std::uint32_t s = 0x00FF00FF, d = 0xAB00FF00;
  for (int t = 1; t < 255; ++t) {
    std::uint32_t target = d;
    BlendPixelsKeyed(&s, &target, 1, 0x00FFFFFF, static_cast<std::uint8_t>(t));
    std::uint32_t want = 0xAB000000;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t db = (d >> shift) & 0xFF, sb = (s >> shift) & 0xFF;
      want |= (db * t / 256 + sb * (256 - t) / 256) << shift;
    }
    ASSERT_EQ(target, want) << "t=" << t;
  }
}

TEST(ViewBlend, TransparencyEndsAndKey) {
  const std::uint32_t key = 0x00FFFFFF;
  auto source = Picture(3, 1, {0x00102030, key, 0x01FFFFFF});
  tview target(3, 1, false);

  target.Clear(0x00505050);
  source->BlendTo(target, 0, 0, key, 255);  // invisible source
  EXPECT_EQ(Read(target), Words(3, 0x00505050));

  tview keyed(3, 1, false);
  keyed.Clear(0x00505050);
  source->CopyKeyedTo(keyed, 0, 0, key);
  source->BlendTo(target, 0, 0, key, 0);  // opaque source: exactly the keyed copy
  EXPECT_EQ(Read(target), Read(keyed));
  EXPECT_EQ(Read(target), (Words{0x00102030, 0x00505050, 0x01FFFFFF}));

  target.Clear(0x00505050);
  source->BlendTo(target, 0, 0, key, 128);  // the key is skipped in a blend too
  EXPECT_EQ(*target.PixelAddress(1, 0), 0x00505050u);
}

// Every copy must equal this model: the plain frame restricted to pixels
// that lie inside both views. Anything else stays as it was.
namespace {

enum class Op { Copy, Keyed, Blend };

Words Model(const tview& source, const tview& target, Op op, int tx, int ty, int w, int h, int sx,
            int sy, std::uint32_t key, std::uint8_t t) {
  Words out = Read(target);
  // Walk the target's pixels and find the rectangle offset (i, j) each one
  // would take, so that absurd rectangle sizes cost nothing here.
  for (std::int64_t Y = 0; Y < target.Height; ++Y)
    for (std::int64_t X = 0; X < target.Width; ++X) {
      const std::int64_t i = X - tx, j = Y - ty, SX = sx + i, SY = sy + j;
      if (i < 0 || j < 0 || i >= w || j >= h) continue;
      if (SX < 0 || SY < 0 || SX >= source.Width || SY >= source.Height) continue;
      const std::uint32_t s = *source.PixelAddress(int(SX), int(SY));
      std::uint32_t& d = out[std::size_t(Y) * target.Width + std::size_t(X)];
      if (op != Op::Copy && s == key) continue;
      if (op == Op::Blend) {
        std::uint32_t r = d & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8)
          r |= (((d >> shift) & 0xFF) * t / 256 + ((s >> shift) & 0xFF) * (256u - t) / 256)
               << shift;
        d = r;
      } else {
        d = s;
      }
    }
  return out;
}

struct RectCase {
  int tx, ty, w, h, sx, sy;
};

// Rectangles left of / above the target, past its right and bottom edges,
// source rectangles leaving the source on each side, and absurd values.
const RectCase RectCases[] = {
    {0, 0, 5, 4, 0, 0},
    {2, 1, 5, 4, 0, 0},
    {-2, 0, 5, 4, 0, 0},
    {0, -3, 5, 4, 0, 0},
    {-4, -3, 5, 4, 0, 0},
    {-5, 0, 5, 4, 0, 0},
    {5, 0, 5, 4, 0, 0},
    {6, 0, 5, 4, 0, 0},
    {0, 4, 5, 4, 0, 0},
    {0, 0, 5, 4, 3, 0},
    {0, 0, 5, 4, 0, 2},
    {0, 0, 5, 4, -2, -1},
    {0, 0, 5, 4, 5, 4},
    {1, 1, 9, 9, -3, 2},
    {0, 0, -1, 4, 0, 0},
    {0, 0, 5, -7, 0, 0},
    {INT_MIN, 0, 5, 4, 0, 0},
    {INT_MAX, INT_MAX, 5, 4, 0, 0},
    {0, 0, INT_MAX, INT_MAX, 0, 0},
    {-1, -1, INT_MAX, INT_MAX, INT_MIN, INT_MAX},
    {0, 0, 5, 4, INT_MIN, INT_MIN},
};

}  // namespace

class ViewCopyOutOfRange : public ::testing::TestWithParam<RectCase> {};

TEST_P(ViewCopyOutOfRange, CopiesOnlyInsideBothViews) {
  const RectCase c = GetParam();
  auto source = Numbered(5, 4, 0x00100000);
  source->PutPixel(1, 1, 0x00FFFFFF);  // a keyed pixel
  for (Op op : {Op::Copy, Op::Keyed, Op::Blend}) {
    tview target(5, 4, false);
    target.Clear(0x00808080);
    const Words want = Model(*source, target, op, c.tx, c.ty, c.w, c.h, c.sx, c.sy, 0x00FFFFFF, 77);
    switch (op) {
      case Op::Copy: source->CopyRect(target, c.tx, c.ty, c.w, c.h, c.sx, c.sy); break;
      case Op::Keyed:
        source->CopyRectKeyed(target, c.tx, c.ty, c.w, c.h, c.sx, c.sy, 0x00FFFFFF);
        break;
      case Op::Blend:
        source->BlendRect(target, c.tx, c.ty, c.w, c.h, c.sx, c.sy, 0x00FFFFFF, 77);
        break;
    }
    EXPECT_EQ(Read(target), want) << "op " << int(op);
  }
}

// Named target x, y, width, height, source x, y.
INSTANTIATE_TEST_SUITE_P(Rects, ViewCopyOutOfRange, ::testing::ValuesIn(RectCases),
                         [](const ::testing::TestParamInfo<RectCase>& info) {
                           const RectCase& c = info.param;
                           return gfxtest::CaseName({c.tx, c.ty, c.w, c.h, c.sx, c.sy});
                         });

TEST(ViewCopy, CopyToWithTargetOffTheTopLeft) {
  // The whole-view forms with positions outside the target.
  auto source = Numbered(3, 3, 0);
  tview target(4, 4, false);
  target.Clear(0xEE);
  source->CopyTo(target, -1, -2);
  EXPECT_EQ(Read(target), (Words{0x201, 0x202, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  source->BlendTo(target, 3, 3, 0x00FFFFFF, 0);
  EXPECT_EQ(*target.PixelAddress(3, 3), 0u);
}

TEST(ViewCopy, CopyFromOutsideTheSourceLeavesPixels) {
  auto source = Numbered(3, 3, 0);
  tview part(2, 2, false);
  part.Clear(0xEE);
  part.CopyFrom(*source, 2, -1);
  EXPECT_EQ(Read(part), (Words{0xEE, 0xEE, 0x002, 0xEE}));
  part.CopyFrom(*source, 1000, 1000);
  EXPECT_EQ(Read(part), (Words{0xEE, 0xEE, 0x002, 0xEE}));
}

TEST(ViewCopy, EmptyViewsCopyNothing) {
  tview empty(0, 0, false);
  tview target(2, 2, false);
  target.Clear(5);
  empty.CopyTo(target, 0, 0);
  target.CopyTo(empty, 0, 0);
  empty.Clear(1);
  empty.FillRect(0, 0, 1, 1, 1);
  EXPECT_EQ(Read(target), Words(4, 5));
}

TEST(RowLoops, MirrorOddEvenAndSingle) {
  Words five{1, 2, 3, 4, 5};
  MirrorRow(five.data(), 5);
  EXPECT_EQ(five, (Words{5, 4, 3, 2, 1}));
  Words four{1, 2, 3, 4};
  MirrorRow(four.data(), 4);
  EXPECT_EQ(four, (Words{4, 3, 2, 1}));
  Words one{7};
  MirrorRow(one.data(), 1);
  EXPECT_EQ(one, Words{7});
}

TEST(RowLoops, FillAndCopyTouchOnlyTheirCount) {
  Words row(6, 0);
  FillPixels(3, row.data() + 1, 4);
  EXPECT_EQ(row, (Words{0, 3, 3, 3, 3, 0}));
  const Words src{9, 8, 7};
  CopyPixels(src.data(), row.data() + 2, 3);
  EXPECT_EQ(row, (Words{0, 3, 9, 8, 7, 0}));
  CopyPixelsKeyed(src.data(), row.data(), 3, 8);
  EXPECT_EQ(row, (Words{9, 3, 7, 8, 7, 0}));
}

// The wide and narrow paths of the keyed loops against the per-byte rule,
// for every row length up to a few vector widths and every start offset
// within a vector.
TEST(RowLoops, KeyedAndBlendAgreeWithThePerByteRule) {
  std::uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const std::uint32_t key = 0x00F2F6EC;
  Words source(80), target(80);
  for (int t : {0, 1, 26, 127, 128, 254}) {
    for (int offset = 0; offset < 8; ++offset)
      for (int count = 0; count <= 70; ++count) {
        for (std::size_t i = 0; i < source.size(); ++i) {
          const std::uint32_t r = next();
          // A third of the words are the key, some differ from it only in the spare byte.
          source[i] = r % 3 == 0 ? key : r % 3 == 1 ? (key | 0x01000000u) : next();
          target[i] = next();
        }
        Words keyed = target, blended = target, wantKeyed = target, wantBlend = target;
        for (int i = offset; i < offset + count; ++i) {
          const std::uint32_t s = source[i], d = target[i];
          if (s == key) continue;
          wantKeyed[i] = s;
          std::uint32_t r = d & 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8)
            r |= (((d >> shift) & 0xFF) * t / 256 + ((s >> shift) & 0xFF) * (256 - t) / 256)
                 << shift;
          wantBlend[i] = r;
        }
        CopyPixelsKeyed(source.data() + offset, keyed.data() + offset, count, key);
        BlendPixelsKeyed(source.data() + offset, blended.data() + offset, count, key,
                         static_cast<std::uint8_t>(t));
        ASSERT_EQ(keyed, wantKeyed) << "count " << count << " offset " << offset;
        ASSERT_EQ(blended, wantBlend) << "t " << t << " count " << count << " offset " << offset;
      }
  }
}

// Blending over a row into another: the same as copying the row and blending
// in place, also where whole vectors of the source are the key (runs of key
// words, as in overlays and text pictures, which the wide paths skip).
TEST(RowLoops, BlendOverEqualsCopyThenBlend) {
  std::uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const std::uint32_t key = 0;
  for (int t : {1, 50, 250}) {
    for (int count : {0, 5, 16, 31, 48, 149}) {
      Words source(160), under(160), target(160), want(160);
      for (std::size_t i = 0; i < source.size(); ++i) {
        // Runs of 40 key words between runs of ink.
        source[i] = (i / 40) % 2 == 0 ? key : next() | 1u;
        under[i] = next();
        target[i] = want[i] = next();
      }
      CopyPixels(under.data(), want.data(), count);
      BlendPixelsKeyed(source.data(), want.data(), count, key, static_cast<std::uint8_t>(t));
      BlendPixelsKeyedOver(source.data(), under.data(), target.data(), count, key,
                           static_cast<std::uint8_t>(t));
      ASSERT_EQ(target, want) << "t " << t << " count " << count;
    }
  }
}

// Blending over a row into a separate one at every length and start offset:
// the wide paths finish such a row by doing its last eight words again, which
// must give what the copy and the blend in place give.
TEST(RowLoops, BlendOverAtEveryLengthAndOffset) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const std::uint32_t key = 0;
  for (int t : {1, 26, 128, 250}) {
    for (int offset = 0; offset < 8; ++offset)
      for (int count = 0; count <= 70; ++count) {
        Words source(80), under(80), target(80), want(80);
        for (std::size_t i = 0; i < source.size(); ++i) {
          const std::uint32_t r = next();
          // Runs of key words of random length between ink.
          source[i] = (r >> 8) % 4 == 0 ? key : next() | 1u;
          under[i] = next();
          target[i] = want[i] = next();
        }
        CopyPixels(under.data() + offset, want.data() + offset, count);
        BlendPixelsKeyed(source.data() + offset, want.data() + offset, count, key,
                         static_cast<std::uint8_t>(t));
        BlendPixelsKeyedOver(source.data() + offset, under.data() + offset, target.data() + offset,
                             count, key, static_cast<std::uint8_t>(t));
        ASSERT_EQ(target, want) << "t " << t << " count " << count << " offset " << offset;
      }
  }
}

// A keyed copy of a rectangle in one call, rows bottom-up as in the views,
// at every width up to a few vectors: the same as the keyed copy row by row.
// Narrow rows end with their last words done again; a target overlapping
// its source takes the row-by-row way.
TEST(RowLoops, KeyedRectangleEqualsRowByRow) {
  std::uint32_t seed = 4242;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  const std::uint32_t key = 0x00FFFFFF;
  constexpr int TestStride = 48, TestRows = 6;
  for (int count = 0; count <= 40; ++count) {
    Words source(TestStride * TestRows), target(TestStride * TestRows);
    for (std::size_t i = 0; i < source.size(); ++i) {
      source[i] = next() % 3 == 0 ? key : next();
      target[i] = next();
    }
    Words want = target;
    const int x = 3;  // not on a vector boundary
    for (int r = 0; r < TestRows; ++r)
      CopyPixelsKeyed(source.data() + (TestRows - 1 - r) * TestStride + x,
                      want.data() + (TestRows - 1 - r) * TestStride + x, count, key);
    CopyRowsKeyed(source.data() + (TestRows - 1) * TestStride + x, -TestStride,
                  target.data() + (TestRows - 1) * TestStride + x, -TestStride, count, TestRows,
                  key);
    ASSERT_EQ(target, want) << "count " << count;
    // Within one buffer, the target two words right of its source.
    Words same = source, sameWant = source;
    for (int r = 0; r < TestRows; ++r)
      CopyPixelsKeyed(sameWant.data() + r * TestStride, sameWant.data() + r * TestStride + 2, count,
                      key);
    CopyRowsKeyed(same.data(), TestStride, same.data() + 2, TestStride, count, TestRows, key);
    ASSERT_EQ(same, sameWant) << "overlapping, count " << count;
  }
}
