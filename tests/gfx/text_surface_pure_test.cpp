// The parts of the text surface module that need no device: font
// descriptions and the triangle fill.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "gfx/text_surface.h"
#include "gfx_helpers.h"

using namespace gfxtest;

namespace {

TStyleFont Font(const std::string& name, std::uint8_t flags, std::int32_t size) {
  TStyleFont f;
  f.SetName(name);
  f.Flags = flags;
  f.Size = size;
  return f;
}

}  // namespace

TEST(FontDescription, BoldItalicTwelvePoints) {
  const auto fd = TSurface::MakeFontDescription(Font("Arial", sfBold | sfItalic, 12));
  EXPECT_EQ(fd.height, -16);
  EXPECT_EQ(fd.weight, 700);
  EXPECT_EQ(fd.italic, 1);
  EXPECT_EQ(fd.underline, 0);
  EXPECT_EQ(fd.strikeOut, 0);
  EXPECT_EQ(fd.charSet, 1);
  EXPECT_STREQ(fd.faceName, "Arial");
  EXPECT_EQ(fd.width, 0);
  EXPECT_EQ(fd.escapement, 0);
  EXPECT_EQ(fd.orientation, 0);
  EXPECT_EQ(fd.outPrecision, 0);
  EXPECT_EQ(fd.clipPrecision, 0);
  EXPECT_EQ(fd.quality, 0);
  EXPECT_EQ(fd.pitchAndFamily, 0);
}

TEST(FontDescription, HeightsAndFlags) {
  const std::pair<int, int> heights[] = {{12, -16}, {11, -14}, {10, -13},
                                         {9, -12},  {0, 0},    {-3, 4}};
  for (auto [points, pixels] : heights)
    EXPECT_EQ(TSurface::MakeFontDescription(Font("a", 0, points)).height, pixels) << points;
  const auto plain = TSurface::MakeFontDescription(Font("a", 0xF0, 10));  // high bits mean nothing
  EXPECT_EQ(plain.weight, 400);
  EXPECT_EQ(plain.italic + plain.underline + plain.strikeOut, 0);
  const auto lines = TSurface::MakeFontDescription(Font("a", sfUnderline | sfStrikeOut, 10));
  EXPECT_EQ(lines.underline, 1);
  EXPECT_EQ(lines.strikeOut, 1);
  EXPECT_EQ(lines.italic, 0);
}

TEST(FontDescription, LongFaceNameIsCutToFit) {
  const std::string name(40, 'x');
  const auto fd = TSurface::MakeFontDescription(Font(name, 0, 10));
  EXPECT_EQ(std::string(fd.faceName), std::string(31, 'x'));
  EXPECT_EQ(fd.faceName[31], '\0');
  const auto exact = TSurface::MakeFontDescription(Font(std::string(31, 'y'), 0, 10));
  EXPECT_EQ(std::string(exact.faceName), std::string(31, 'y'));
}

TEST(FontDescription, AbsurdSizesDoNotOverflow) {
  EXPECT_EQ(TSurface::MakeFontDescription(Font("a", 0, INT_MAX)).height, -4096);
  EXPECT_EQ(TSurface::MakeFontDescription(Font("a", 0, INT_MIN)).height, 4096);
}

TEST(Triangle, RowsOfTheKnownTriangle) {
  tview v(21, 12, false);
  v.Clear(0);
  FillTriangle(v, 10, 0, 0, 20, 10, 1);
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < v.Width; ++x) s += *v.PixelAddress(x, y) ? '#' : '.';
    return s;
  };
  EXPECT_EQ(row(0), std::string(21, '.'));
  EXPECT_EQ(row(5), "....." + std::string(10, '#') + "......");
  EXPECT_EQ(row(10), std::string(20, '#') + ".");
  EXPECT_EQ(row(11), std::string(21, '.'));
  // Row 1: left 9, right 11 -> 9..10. Row 9: left 1, right 19 -> 1..18.
  EXPECT_EQ(row(1), "........." + std::string(2, '#') + "..........");
  EXPECT_EQ(row(9), "." + std::string(18, '#') + "..");
}

TEST(Triangle, HalvesRoundToEven) {
  // Apex (0, 0), base (0..3, 2): right edge steps 1.5. Row 1: right - left
  // = 1.5 rounds to 2; row 2: 3. Left edge stays at 0.
  tview v(4, 3, false);
  v.Clear(0);
  FillTriangle(v, 0, 0, 0, 3, 2, 1);
  EXPECT_EQ(Read(v), (Words{0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0}));
  // Apex (1, 0), base (0..2, 4): row 1 width 0.5 -> 0; row 2 left 0.5 -> 0
  // (even), width 1; row 3 left 0.25 -> 0, width 1.5 -> 2.
  tview w(3, 5, false);
  w.Clear(0);
  FillTriangle(w, 1, 0, 0, 2, 4, 1);
  EXPECT_EQ(Read(w), (Words{0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0}));
}

TEST(Triangle, ClippedAndDegenerateCases) {
  tview v(5, 5, false);
  v.Clear(0);
  FillTriangle(v, 2, -10, -20, 30, 20, 1);  // sticks out on every side
  EXPECT_EQ(Read(v), Words(25, 1));
  v.Clear(0);
  FillTriangle(v, 2, 2, 0, 4, 2, 1);      // no height
  FillTriangle(v, 2, 3, 0, 4, 1, 1);      // base above apex
  FillTriangle(v, 2, 0, 4, 0, 4, 1);      // left and right swapped: negative widths
  FillTriangle(v, 2, 100, 0, 4, 200, 1);  // wholly below
  EXPECT_EQ(Read(v), Words(25, 0));
}
