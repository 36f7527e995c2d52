// The SDL backend's choice of scale from what the desktop says.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_scale.h"

namespace {

using plat::sdl::ChooseScale;
using plat::sdl::QuilletScaleProblem;
using plat::sdl::ScaleHints;
using plat::sdl::ScaleThatFits;
using plat::sdl::XftDpiOf;

// Hints rank in field order, and a row with several set shows which one wins. An unusable
// QUILLET_SCALE such as "9" falls through to the next hint, while a GDK_SCALE of "20" is cut to 8.
// The dpi rows fit dpi / 96 rounded half up: 144 gives 1.5, so 2; 120 gives 1.25, so 1.
TEST(SdlScale, TheFirstUsableHintDecides) {
  struct Case {
    const char* what;
    // In order: QUILLET_SCALE, GDK_SCALE, Xft.dpi, the display's dpi; null or 0 means not given.
    ScaleHints hints;
    int scale;
  } cases[] = {
      {"nothing said", {}, 1},
      {"ours", {"3", nullptr, 0, 0}, 3},
      {"ours over the desktop's", {"1", "2", 192, 192}, 1},
      {"ours out of range is passed over", {"9", "2", 0, 0}, 2},
      {"ours not a number is passed over", {"2x", nullptr, 192, 0}, 2},
      {"ours zero is passed over", {"0", nullptr, 0, 0}, 1},
      {"GDK_SCALE", {nullptr, "2", 0, 0}, 2},
      {"GDK_SCALE capped", {nullptr, "20", 0, 0}, 8},
      {"GDK_SCALE over Xft.dpi", {nullptr, "1", 288, 0}, 1},
      {"GDK_SCALE empty is passed over", {"", "", 192, 0}, 2},
      {"Xft.dpi below 144", {nullptr, nullptr, 120, 0}, 1},
      {"Xft.dpi 144", {nullptr, nullptr, 144, 0}, 2},
      {"Xft.dpi 192", {nullptr, nullptr, 192, 0}, 2},
      {"Xft.dpi 240", {nullptr, nullptr, 240, 0}, 3},
      {"Xft.dpi 288", {nullptr, nullptr, 288, 0}, 3},
      {"Xft.dpi 96 is the desktop's word", {nullptr, nullptr, 96, 192}, 1},
      {"display dpi", {nullptr, nullptr, 0, 192}, 2},
      {"display dpi low", {nullptr, nullptr, 0, 110}, 1},
      {"display dpi absurd", {nullptr, nullptr, 0, 1e9}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseScale(c.hints), c.scale) << c.what;
}

// A QUILLET_SCALE that is passed over is named, with what is wrong.
TEST(SdlScale, OursOutOfRangeIsNamed) {
  for (const char* fine : {static_cast<const char*>(nullptr), "", "1", "8"})
    EXPECT_EQ(QuilletScaleProblem(fine), "");
  for (const char* bad : {"0", "9", "2x", "-1", "two"})
    EXPECT_EQ(QuilletScaleProblem(bad),
              std::string("QUILLET_SCALE=\"") + bad +
                  "\" is not a whole number from 1 to 8; the desktop's scale is used");
}

// The largest scale at which the window fits the work area, never below 1.
TEST(SdlScale, TheScaleIsLoweredUntilTheWindowFits) {
  struct Case {
    int scale, width, height, areaWidth, areaHeight, fits;
  } cases[] = {
      {3, 680, 450, 1600, 1200, 2},  // 2040 x 1350 would not fit; 1360 x 900 does
      {3, 680, 450, 1600, 1170, 2},  // a panel's height taken off
      {3, 680, 450, 2048, 1536, 3},  // fits as it is
      {2, 680, 450, 1360, 900, 2},   // exactly
      {2, 680, 450, 1359, 900, 1},
      {4, 4096, 4096, 1024, 768, 1},  // never below 1, even where nothing fits
      {8, 16384, 16384, 100000, 100000, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleThatFits(c.scale, c.width, c.height, c.areaWidth, c.areaHeight), c.fits)
        << c.scale << " " << c.width << "x" << c.height << " in " << c.areaWidth << "x"
        << c.areaHeight;
}

TEST(SdlScale, XftDpiIsReadFromTheResourceText) {
  EXPECT_EQ(XftDpiOf(nullptr), 0);
  EXPECT_EQ(XftDpiOf(""), 0);
  EXPECT_EQ(XftDpiOf("Xft.dpi:\t192\n"), 192);
  EXPECT_EQ(
      XftDpiOf("*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t144.5\nXft.hinting:\t1"),
      144.5);
  EXPECT_EQ(XftDpiOf("Xft.dpi:\tlots\n"), 0);
  EXPECT_EQ(XftDpiOf("Xft.dpi:\t-96\n"), 0);
  EXPECT_EQ(XftDpiOf("NotXft.dpi:\t192\n"), 0);
}

}  // namespace
