// Interface pictures: stored streams, byte orders and the artwork's promises
// that the reader window and the message window rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/pictures.h"
#include "base/book_error.h"
#include "base/chunks.h"
#include "book/interface_pictures.h"
#include "gfx/text_surface.h"
#include "gfx/image_surface.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

struct ExpectedPicture {
  TPictureId id;
  int width, height;
  std::size_t bytes;
};

const ExpectedPicture Expected[] = {
    {PicPrevCorner, 47, 47, 6627},     {PicNextCorner, 47, 47, 6627},
    {PicClose, 54, 54, 8748},          {PicMinimize, 54, 54, 8748},
    {PicAbout, 104, 53, 16536},        {PicPrint, 23, 23, 1587},
    {PicArrows, 23, 23, 1587},         {PicBack, 23, 23, 1587},
    {PicMessage, 390, 158, 184860},    {PicMainIcon, 32, 32, 4096},
    {PicHandCursor, 32, 32, 4096},     {PicMainIcon16, 16, 16, 1024},
    {PicMainIcon48, 48, 48, 9216},     {PicMainIcon64, 64, 64, 16384},
    {PicMainIcon128, 128, 128, 65536},
};

TEST(InterfacePictures, EveryStreamDecompressesToItsExactSize) {
  for (const ExpectedPicture& e : Expected) {
    const TPictureFormat& f = PictureFormats[e.id];
    EXPECT_EQ(f.Width, e.width) << f.Name;
    EXPECT_EQ(f.Height, e.height) << f.Name;
    const TStoredStream s = StoredStream(e.id);
    ASSERT_NE(s.Data, nullptr) << f.Name;
    EXPECT_EQ(DecompressBuffer(s.Data, s.Length, 0).size(), e.bytes) << f.Name;
  }
}

TEST(InterfacePictures, StoredByteOrders) {
  for (int i = PicPrevCorner; i <= PicBack; ++i)
    EXPECT_EQ(PictureFormats[i].Layout, TStoredLayout::BlueGreenRed) << PictureFormats[i].Name;
  EXPECT_EQ(PictureFormats[PicMessage].Layout, TStoredLayout::RedGreenBlue);
}

// The stored bytes 0, 0, 255 are pure red in a blue-first picture and pure
// blue in a red-first one; the spare byte is 0.
TEST(InterfacePictures, ByteOrderOfOnePixel) {
  const std::vector<std::uint8_t> stream = CompressBuffer(std::vector<std::uint8_t>{0, 0, 255});
  TXif view(1, 1, false);
  DecodeStoredPicture(view, stream.data(), stream.size(), TPixelOrder::BlueGreenRed);
  EXPECT_EQ(view.PixelAt(0, 0), 0x00FF0000u);
  DecodeStoredPicture(view, stream.data(), stream.size(), TPixelOrder::RedGreenBlue);
  EXPECT_EQ(view.PixelAt(0, 0), 0x000000FFu);

  // Rows top first, left to right.
  const std::vector<std::uint8_t> two = CompressBuffer(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
  TXif column(1, 2, false);
  DecodeStoredPicture(column, two.data(), two.size(), TPixelOrder::BlueGreenRed);
  EXPECT_EQ(column.PixelAt(0, 0), 0x00030201u);
  EXPECT_EQ(column.PixelAt(0, 1), 0x00060504u);
}

TEST(InterfacePictures, StreamOfAnotherSizeIsRefused) {
  const std::vector<std::uint8_t> stream = CompressBuffer(std::vector<std::uint8_t>(11, 7));
  TXif view(2, 2, false);
  EXPECT_THROW(DecodeStoredPicture(view, stream.data(), stream.size(), TPixelOrder::BlueGreenRed),
               BookError);
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_THROW(DecodeStoredPicture(view, junk, sizeof junk, TPixelOrder::BlueGreenRed), BookError);
}

class DecodedPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DecodeInterfacePictures(); }
};

TEST_F(DecodedPictures, SizesKindsAndIdempotence) {
  TXif* const views[] = {PrevCornerPicture, NextCornerPicture, ClosePicture,  MinimizePicture,
                         AboutPicture,      PrintPicture,      ArrowsPicture, BackPicture};
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(views[i], nullptr);
    EXPECT_EQ(views[i]->Width, PictureFormats[i].Width);
    EXPECT_EQ(views[i]->Height, PictureFormats[i].Height);
    EXPECT_FALSE(views[i]->HasDevice()) << PictureFormats[i].Name;
  }
  ASSERT_NE(MessageSurface, nullptr);
  EXPECT_EQ(MessageSurface->Width(), 390);
  EXPECT_EQ(MessageSurface->Height(), 158);
  EXPECT_NE(MessageSurface->DC(), nullptr);

  TSurface* const before = MessageSurface;
  TXif* const corner = PrevCornerPicture;
  DecodeInterfacePictures();
  EXPECT_EQ(MessageSurface, before);
  EXPECT_EQ(PrevCornerPicture, corner);
}

// The darkest pixel of a region: the logotype's ink, which is blue.
std::uint32_t Darkest(const TXif& v, int x1, int y1, int x2, int y2) {
  std::uint32_t best = 0xFFFFFF;
  int bestSum = 3 * 255;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const std::uint32_t p = v.PixelAt(x, y);
      const int sum = (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
      if (sum < bestSum) bestSum = sum, best = p;
    }
  return best;
}

bool Bluish(std::uint32_t p) { return (p & 0xFF) > ((p >> 16) & 0xFF) + 40; }

TEST_F(DecodedPictures, MessageBackgroundLayout) {
  const TXif& m = *MessageSurface->View;
  for (int x : {0, 100, 389}) {  // one-pixel black frame
    EXPECT_EQ(m.PixelAt(x, 0), 0u);
    EXPECT_EQ(m.PixelAt(x, 157), 0u);
  }
  EXPECT_EQ(m.PixelAt(0, 80), 0u);
  EXPECT_EQ(m.PixelAt(389, 80), 0u);
  EXPECT_EQ(m.PixelAt(1, 1), 0xFFFFFFu);
  EXPECT_EQ(m.PixelAt(388, 156), 0xFFFFFFu);
  EXPECT_EQ(m.PixelAt(12, 12), MessageBlockGrey);              // the button face colour
  EXPECT_EQ(m.PixelAt(200, 58), MessageBlockGrey);             // rule above the message
  EXPECT_EQ(m.PixelAt(200, 145), MessageBlockGrey);            // rule below it
  EXPECT_EQ(m.PixelAt(200, 90), 0xFFFFFFu);                    // the message area
  EXPECT_TRUE(Bluish(Darkest(m, 10, 10, 150, 52)));            // logotype in blue ink
  const std::uint32_t address = Darkest(m, 250, 10, 378, 28);  // address text, top right
  EXPECT_LT(address & 0xFF, 0xA0u);
}

TEST_F(DecodedPictures, OverlayPicturesKeepZeroForTransparency) {
  // Folded corners: the leaf beneath shows at the page's corner, the flap
  // lies across it; the next corner is the mirror of the previous one.
  EXPECT_NE(PrevCornerPicture->PixelAt(3, 43), 0u);
  EXPECT_NE(PrevCornerPicture->PixelAt(40, 8), 0u);
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 47; ++x)
      ASSERT_EQ(NextCornerPicture->PixelAt(x, y), PrevCornerPicture->PixelAt(46 - x, y));
  // Framed squares with a transparent margin and a dark glyph in the middle.
  for (TXif* v : {ClosePicture, MinimizePicture}) {
    EXPECT_EQ(v->PixelAt(0, 0), 0u);
    EXPECT_EQ(v->PixelAt(53, 53), 0u);
    EXPECT_NE(v->PixelAt(5, 27), 0u);
  }
  EXPECT_LT(ClosePicture->PixelAt(27, 27) & 0xFF, 0x60u);     // the cross
  EXPECT_GT(MinimizePicture->PixelAt(27, 27) & 0xFF, 0xC0u);  // face above the bar
  EXPECT_LT(MinimizePicture->PixelAt(27, 35) & 0xFF, 0x60u);  // the bar
  EXPECT_TRUE(Bluish(Darkest(*AboutPicture, 5, 5, 98, 34)));
  for (TXif* v : {PrintPicture, ArrowsPicture, BackPicture}) EXPECT_NE(v->PixelAt(11, 11), 0u);
}

TEST(IconPictures, IconAndPointerWithAlpha) {
  int w = 0, h = 0;
  const std::uint32_t* icon = MainIconPixels(w, h);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(icon[0] >> 24, 0u);              // rounded corner: transparent
  EXPECT_EQ(icon[16 * 32 + 4] >> 24, 255u);  // inside: opaque

  // The other sizes are the same drawing: transparent corners, an opaque
  // tile, and at the tile's middle left the same blue as the 32 pixel icon.
  const std::uint32_t middle = icon[16 * 32 + 4];
  int sizes = 0;
  for (int i = 0; const std::uint32_t* other = MainIconPixelsAt(i, w, h); ++i, ++sizes) {
    SCOPED_TRACE(w);
    ASSERT_EQ(w, h);
    EXPECT_EQ(other[0] >> 24, 0u);
    const std::uint32_t p = other[(w / 2) * w + w / 8];
    EXPECT_EQ(p >> 24, 255u);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((p >> shift) & 0xFF), int((middle >> shift) & 0xFF), 12);
  }
  EXPECT_EQ(sizes, 4);

  int hx = -1, hy = -1;
  const std::uint32_t* hand = HandCursorPixels(w, h, hx, hy);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  ASSERT_TRUE(hx >= 0 && hx < w && hy >= 0 && hy < h);
  EXPECT_GT(hand[hy * w + hx] >> 24, 0u);  // the hot spot is on the fingertip
  EXPECT_EQ(hand[31 * 32 + 0] >> 24, 0u);
}

}  // namespace
