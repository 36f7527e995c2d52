// Fonts: face resolution, metrics, and the agreement between measuring and
// drawing that page layout depends on.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gdi_helpers.h"
#include "platform/fonts.h"
#include "platform/common/gdi_objects.h"

using gdi_test::Font;
using gdi_test::Section;
using gdi_test::Selected;

namespace {

plat::SizedFace* FaceOf(const Font& f) {
  plat::detail::FontObj* obj = plat::detail::LiveFont(f.handle);
  return obj ? obj->Face() : nullptr;
}

plat::Size Extent(plat::HDC dc, const std::string& s) {
  plat::Size size;
  // The result depends on the font selected in dc at the time of the call. EXPECT is used because
  // a fatal ASSERT returns without a value, which does not compile in a function that returns one.
  EXPECT_TRUE(plat::GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size));
  return size;
}

// Starts of the ink runs along x: columns with ink whose left neighbour has none.
std::vector<int> InkStarts(const std::vector<int>& columns) {
  std::vector<int> starts;
  // Relies on the columns being in ascending order: {3, 4, 5, 9, 10} gives 3 and 9.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (i == 0 || columns[i] != columns[i - 1] + 1) starts.push_back(columns[i]);
  return starts;
}

}  // namespace

TEST(FontResolve, FaceNamesMatchWithoutCaseThroughAliases) {
  Font upper("Arial"), lower("arial"), shout("ARIAL"), serif("Times New Roman");
  ASSERT_NE(FaceOf(upper), nullptr);
  EXPECT_EQ(FaceOf(upper), FaceOf(lower));
  EXPECT_EQ(FaceOf(upper), FaceOf(shout));
  EXPECT_NE(FaceOf(upper)->File().find("LiberationSans-Regular"), std::string::npos)
      << FaceOf(upper)->File();
  ASSERT_NE(FaceOf(serif), nullptr);
  EXPECT_NE(FaceOf(serif)->File().find("LiberationSerif"), std::string::npos);
}

TEST(FontResolve, WeightAndItalicPickTheirFaces) {
  Font bold("Arial", -16, 700), italic("Arial", -16, 400, true), both("Arial", -16, 700, true);
  // The dot after "Bold" matters: without it the BoldItalic file name would match too.
  EXPECT_NE(FaceOf(bold)->File().find("LiberationSans-Bold."), std::string::npos);
  EXPECT_NE(FaceOf(italic)->File().find("LiberationSans-Italic"), std::string::npos);
  EXPECT_NE(FaceOf(both)->File().find("LiberationSans-BoldItalic"), std::string::npos);
}

TEST(FontResolve, UnknownOrEmptyNamesStillGiveAFace) {
  // Neither name can be matched to a family, so a fallback has to supply the face. Callers can
  // then measure and draw without handling a missing font.
  Font unknown("No Such Family Anywhere"), empty("");
  EXPECT_NE(FaceOf(unknown), nullptr);
  EXPECT_NE(FaceOf(empty), nullptr);
}

TEST(FontMetrics, NegativeHeightIsTheEmAndExtentHeightIsTheCell) {
  Section s(8, 8);
  for (int height : {-9, -13, -16, -24}) {
    Font f("Arial", height);
    Selected sel(s.dc, f.handle);
    EXPECT_EQ(FaceOf(f)->Em(), -height);
    plat::TextMetrics tm;
    ASSERT_TRUE(plat::GetTextMetricsA(s.dc, &tm));
    EXPECT_GT(tm.ascent, 0);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_EQ(Extent(s.dc, "Hg").cy, tm.height);
    // An empty string has no width but still reports the full cell height, so the height comes
    // from the font and not from the characters.
    EXPECT_EQ(Extent(s.dc, "").cy, tm.height);
    EXPECT_EQ(Extent(s.dc, "").cx, 0);
  }
}

TEST(FontMetrics, PositiveHeightIsAboutTheCell) {
  Section s(8, 8);
  for (int height : {12, 20, 31}) {
    Font f("Arial", height);
    Selected sel(s.dc, f.handle);
    // A positive height asks for the whole cell, ascent plus descent, and not the em. Scaling to
    // whole pixels can miss it slightly, hence the tolerance of one.
    EXPECT_NEAR(Extent(s.dc, "x").cy, height, 1) << height;
  }
}

TEST(FontMetrics, ArialAtThirteenPixelsHasTheWindowsCell) {
  // The message window's font: a 13-pixel em whose cell is 12 + 3 rows.
  Section s(8, 8);
  Font f("Arial", -13);
  Selected sel(s.dc, f.handle);
  plat::TextMetrics tm;
  plat::GetTextMetricsA(s.dc, &tm);
  // Exact values on purpose: if the ascent rounded differently, the baseline of all text in this
  // font would move by a row.
  EXPECT_EQ(tm.ascent, 12);
  EXPECT_EQ(tm.descent, 3);
}

TEST(FontMetrics, BoldIsWiderThanRegular) {
  Section s(8, 8);
  Font regular("Arial", -16, 400), bold("Arial", -16, 700);
  int regularWidth, boldWidth;
  {
    // The inner blocks keep each Selected to one measurement, so the two fonts are never held
    // selected in the same context at once.
    Selected sel(s.dc, regular.handle);
    regularWidth = Extent(s.dc, "Measured words").cx;
  }
  {
    Selected sel(s.dc, bold.handle);
    boldWidth = Extent(s.dc, "Measured words").cx;
  }
  EXPECT_GT(boldWidth, regularWidth);
}

TEST(FontMetrics, RunWidthIsTheSumOfCharacterWidths) {
  // The reader measures character by character and places by those widths.
  Section s(8, 8);
  Font f("Arial", -14);
  Selected sel(s.dc, f.handle);
  // The text holds pairs that kerning would pull together (AV, Wa) and sequences that ligatures
  // would merge (fi, ffl). Either one would make the run narrower than its characters measured
  // alone.
  const std::string text = "Wavy kerned AV pairs, fi and ffl.";
  int sum = 0;
  for (char c : text) sum += Extent(s.dc, std::string(1, c)).cx;
  EXPECT_EQ(Extent(s.dc, text).cx, sum);
}

TEST(FontDraw, TextOutDrawsWhatExtTextOutDrawsWithMeasuredAdvances) {
  // Declared before the sections so that it is destroyed after them: the loop below selects it
  // directly and never deselects it.
  Font f("Arial", -16);
  const std::string text = "Agreement, measured.";
  Section a(240, 24), b(240, 24);
  std::vector<std::int32_t> advances;
  for (Section* s : {&a, &b}) {
    plat::SetBkMode(s->dc, plat::TRANSPARENT);
    plat::SelectObject(s->dc, f.handle);
  }
  for (char c : text) advances.push_back(Extent(a.dc, std::string(1, c)).cx);
  ASSERT_TRUE(plat::TextOutA(a.dc, 3, 2, text.data(), static_cast<int>(text.size())));
  ASSERT_TRUE(plat::ExtTextOutA(b.dc, 3, 2, 0, nullptr, text.data(), static_cast<int>(text.size()),
                                advances.data()));
  // The buffers must match byte for byte, so TextOutA has to use the same whole-pixel advances
  // that measuring reports. Any rounding of its own would shift later glyphs.
  EXPECT_EQ(a.Bytes(), b.Bytes());
  const std::vector<int> ink = a.InkColumns();
  ASSERT_FALSE(ink.empty());
  // The ink stays within the measured run (a glyph may overhang by a pixel).
  EXPECT_GE(ink.front(), 3 - 1);
  EXPECT_LE(ink.back(), 3 + Extent(a.dc, text).cx + 1);
}

TEST(FontDraw, EachCharacterLandsAtItsAdvance) {
  Font f("Arial", -16);
  Section one(64, 24), run(200, 24);
  plat::SetBkMode(one.dc, plat::TRANSPARENT);
  plat::SetBkMode(run.dc, plat::TRANSPARENT);
  Selected s1(one.dc, f.handle), s2(run.dc, f.handle);
  // Where the ink of a lone 'I' starts relative to its pen position.
  ASSERT_TRUE(plat::TextOutA(one.dc, 10, 2, "I", 1));
  const int offset = one.InkColumns().front() - 10;

  // The uneven values reveal an advance applied to the wrong character. From x = 5 the pens are 5,
  // 28, 59, 71 and 88; the last advance, 40, places nothing. Even the smallest, 12, must leave a
  // gap between two 'I's, or InkStarts would merge them.
  const std::int32_t advances[] = {23, 31, 12, 17, 40};
  ASSERT_TRUE(plat::ExtTextOutA(run.dc, 5, 2, 0, nullptr, "IIIII", 5, advances));
  const std::vector<int> starts = InkStarts(run.InkColumns());
  ASSERT_EQ(starts.size(), 5u);
  int pen = 5;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(starts[i], pen + offset) << "character " << i;
    pen += advances[i];
  }
}

TEST(FontDraw, TopLeftOfTheCellIsThePointGiven) {
  Font f("Arial", -16);
  Section s(40, 40);
  plat::SetBkMode(s.dc, plat::TRANSPARENT);
  Selected sel(s.dc, f.handle);
  plat::TextMetrics tm;
  plat::GetTextMetricsA(s.dc, &tm);
  ASSERT_TRUE(plat::TextOutA(s.dc, 4, 7, "H", 1));
  const std::vector<int> rows = s.InkRows();
  ASSERT_FALSE(rows.empty());
  // 'H' sits on the baseline and reaches about cap height above it.
  EXPECT_EQ(rows.back(), 7 + tm.ascent - 1);
  // Capitals are lower than the full ascent, so some rows at the top of the cell stay empty.
  EXPECT_GT(rows.front(), 7);
}

TEST(FontDraw, UnderlineAndStrikeOutSpanTheRun) {
  struct Case {
    bool underline, strikeOut;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    Font f("Arial", -16, 400, false, c.underline, c.strikeOut);
    Section s(120, 24);
    plat::SetBkMode(s.dc, plat::TRANSPARENT);
    Selected sel(s.dc, f.handle);
    plat::TextMetrics tm;
    plat::GetTextMetricsA(s.dc, &tm);
    // Spaces leave no ink of their own: all ink is the line, across the sum
    // of the advances.
    const std::int32_t advances[] = {10, 25, 15};
    ASSERT_TRUE(plat::ExtTextOutA(s.dc, 7, 3, 0, nullptr, "   ", 3, advances));
    const std::vector<int> columns = s.InkColumns();
    // 10 + 25 + 15 = 50 columns, starting at 7 and ending at 56, with 57 already outside.
    ASSERT_EQ(columns.size(), 50u);
    EXPECT_EQ(columns.front(), 7);
    EXPECT_EQ(columns.back(), 56);
    const std::vector<int> rows = s.InkRows();
    ASSERT_FALSE(rows.empty());
    const int baseline = 3 + tm.ascent;
    // The underline must lie on or below the baseline but within the cell; the strike-out must lie
    // above the baseline and below the cell's top row.
    if (c.underline) {
      EXPECT_GE(rows.front(), baseline);
      EXPECT_LT(rows.back(), 3 + tm.height);
    } else {
      EXPECT_LT(rows.back(), baseline);
      EXPECT_GT(rows.front(), 3);
    }
    // The line has to be solid black over the full width: no gaps where two advances meet and no
    // antialiased ends.
    for (int y : rows)
      for (int x = 7; x < 57; ++x) EXPECT_EQ(s.At(x, y), 0u) << x << "," << y;
  }
}

TEST(FontDraw, SameTextDrawsTheSamePixelsEveryTime) {
  const std::string text = "Same pixels, twice: 0123 \x80\x93quoted\x94";
  std::vector<std::uint8_t> first;
  for (int round = 0; round < 2; ++round) {
    Font f("Arial", -15);  // a fresh handle and context each round
    Section s(300, 24);
    plat::SetBkMode(s.dc, plat::TRANSPARENT);
    plat::SetTextColor(s.dc, 0x00336699);
    Selected sel(s.dc, f.handle);
    plat::TextOutA(s.dc, 1, 1, text.data(), static_cast<int>(text.size()));
    if (round == 0)
      first = s.Bytes();
    else
      EXPECT_EQ(s.Bytes(), first);
  }
}

TEST(FontDraw, TransparentTextBlendsTheColourAndKeepsTheRest) {
  Font f("Arial", -20, 700);
  Section s(60, 30, 0xAB123456);
  plat::SetBkMode(s.dc, plat::TRANSPARENT);
  plat::SetTextColor(s.dc, 0x000000FF);  // red as a COLORREF
  Selected sel(s.dc, f.handle);
  ASSERT_TRUE(plat::TextOutA(s.dc, 2, 2, "Il", 2));
  int solid = 0, blended = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t p = s.At(x, y);
      EXPECT_EQ(p >> 24, 0xABu) << "spare byte kept";
      if (p == 0xABFF0000)
        ++solid;  // bytes blue 0, green 0, red 0xFF
      else if (p != 0xAB123456)
        ++blended;
    }
  EXPECT_GT(solid, 20);
  EXPECT_GT(blended, 0);  // edges are antialiased
  // Far from the text nothing changed.
  EXPECT_EQ(s.At(59, 29), 0xAB123456u);
}

TEST(FontDraw, OpaqueBackgroundFillsTheCellWhite) {
  Font f("Arial", -16);
  Section s(60, 30, 0x00000000);
  Selected sel(s.dc, f.handle);  // a fresh context draws opaque
  ASSERT_TRUE(plat::TextOutA(s.dc, 5, 5, " ", 1));
  const plat::Size cell = Extent(s.dc, " ");
  // A space has no ink, so whatever turns white is the background fill. It covers x from 5 to 5 +
  // cx - 1 and y likewise; the checks after this one sit just outside the cell.
  EXPECT_EQ(s.At(5, 5), 0x00FFFFFFu);
  EXPECT_EQ(s.At(5 + cell.cx - 1, 5 + cell.cy - 1), 0x00FFFFFFu);
  EXPECT_EQ(s.At(5 + cell.cx, 5), 0u);
  EXPECT_EQ(s.At(5, 5 + cell.cy), 0u);
  EXPECT_EQ(s.At(4, 5), 0u);
}

TEST(FontDraw, RunsPartlyOrWhollyOutsideTheTargetAreClipped) {
  // Underline and strike-out are switched on so that the line drawing has to cope with the edges
  // as well as the glyphs.
  Font f("Arial", -30, 400, false, true, true);
  Section s(20, 20, 0x00FFFFFF);
  plat::SetBkMode(s.dc, plat::TRANSPARENT);
  Selected sel(s.dc, f.handle);
  // After two of these advances the pen is at 4294967294, beyond 32 bits, so the running position
  // must not be kept in a plain 32-bit sum.
  const std::int32_t wild[] = {INT32_MAX, INT32_MAX, -7};
  EXPECT_TRUE(plat::TextOutA(s.dc, -12, -15, "Wg", 2));
  EXPECT_TRUE(plat::TextOutA(s.dc, 15, 12, "Wg", 2));
  EXPECT_TRUE(plat::TextOutA(s.dc, INT32_MIN, INT32_MAX, "Wg", 2));
  EXPECT_TRUE(plat::ExtTextOutA(s.dc, 0, 0, 0, nullptr, "WWW", 3, wild));
  // Being outside the target still counts as success, whereas a negative length is an error.
  EXPECT_FALSE(plat::TextOutA(s.dc, 0, 0, "W", -1));
}

TEST(FontDraw, ClippedOptionKeepsInkInsideTheRectangle) {
  Font f("Arial", -20);
  Section s(80, 30);
  plat::SetBkMode(s.dc, plat::TRANSPARENT);
  Selected sel(s.dc, f.handle);
  const plat::Rect clip{10, 0, 20, 30};
  // Six wide letters starting at 0 reach past both sides of the rectangle. Its right edge is
  // exclusive, so ink may appear in columns 10 to 19. Without an advance array the font's own
  // widths are used.
  ASSERT_TRUE(plat::ExtTextOutA(s.dc, 0, 0, 4, &clip, "MMMMMM", 6, nullptr));
  const std::vector<int> columns = s.InkColumns();
  ASSERT_FALSE(columns.empty());
  EXPECT_GE(columns.front(), 10);
  EXPECT_LT(columns.back(), 20);
}

TEST(FontCodePage, HighHalfMapsToItsCodePoints) {
  using plat::Cp1252ToUnicode;
  EXPECT_EQ(Cp1252ToUnicode(0x41), U'A');
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(Cp1252ToUnicode(0x93), U'\u201C');
  EXPECT_EQ(Cp1252ToUnicode(0x96), U'\u2013');
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0x81), U'\u0081');
  EXPECT_EQ(Cp1252ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(plat::Cp1252ToUtf8("Caf\xE9 \x80", 6), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(FontCodePage, EuroSignIsDrawnFromTheFont) {
  Font f("Arial", -16);
  Section euro(30, 24), box(30, 24);
  for (Section* s : {&euro, &box}) {
    plat::SetBkMode(s->dc, plat::TRANSPARENT);
    plat::SelectObject(s->dc, f.handle);
  }
  plat::TextOutA(euro.dc, 2, 2, "\x80", 1);
  plat::TextOutA(box.dc, 2, 2, "\x81", 1);  // undefined in the code page: no glyph
  EXPECT_FALSE(euro.InkColumns().empty());
  // If the euro were missing from the font, it would draw the same placeholder as the undefined
  // byte, so ink alone would not prove that the real glyph was used.
  EXPECT_NE(euro.Bytes(), box.Bytes());
}

TEST(FontResolve, StylesAFamilyLacksAreSynthesised) {
  // Needs a family installed in one style only (the DejaVu fonts bring one);
  // skipped where it is absent.
  Font regular("DejaVu Math TeX Gyre"), bold("DejaVu Math TeX Gyre", -16, 700);
  // An unknown family still resolves to some fallback face, so a null check is not enough; the
  // file name shows whether this family was really found.
  if (!FaceOf(regular) || FaceOf(regular)->File().find("MathTeXGyre") == std::string::npos)
    GTEST_SKIP() << "no single-style family installed";
  // The same file behind both weights means there is no separate bold face, so the greater width
  // measured below has to come from synthetic emboldening.
  EXPECT_EQ(FaceOf(regular)->File(), FaceOf(bold)->File());
  Section s(8, 8);
  int regularWidth, boldWidth;
  {
    Selected sel(s.dc, regular.handle);
    regularWidth = Extent(s.dc, "Emboldened").cx;
  }
  {
    Selected sel(s.dc, bold.handle);
    boldWidth = Extent(s.dc, "Emboldened").cx;
  }
  EXPECT_GT(boldWidth, regularWidth);
}

// The box TextInkBox gives is the one the drawing then reports, and every
// pixel the drawing changes lies inside it: italic overhangs, lines across
// spaces, an opaque cell, a run cut by the target's edges, spaces alone.
TEST(FontDraw, TheInkBoxHoldsWhatTheRunChangesAndIsWhatItReports) {
  struct Case {
    const char* text;
    bool italic, underline, opaque;
    int x, y;
  };
  const Case cases[] = {
      {"Wavy fjord", true, false, false, 3, 4},  {"   ", false, false, false, 10, 5},
      {"   ", false, true, false, 10, 5},        {"Mg ", false, false, true, 20, 2},
      {"Wide gap", false, true, false, -15, -6}, {"jQ", true, false, false, 110, 20},
  };
  for (const Case& c : cases) {
    Font f("Arial", -18, 400, c.italic, c.underline);
    // On a mid-grey ground both black ink and the white of an opaque cell count as changes.
    Section s(120, 30, 0x00808080);
    plat::SetBkMode(s.dc, c.opaque ? plat::OPAQUE : plat::TRANSPARENT);
    Selected sel(s.dc, f.handle);
    const int n = static_cast<int>(std::strlen(c.text));
    // A fixed advance of 11 makes the extents easy to follow: "jQ" runs from 110 to 132, past the
    // 120-pixel edge, and "Wide gap" starts at -15 and ends at 73.
    std::vector<std::int32_t> advances(static_cast<std::size_t>(n), 11);
    plat::Rect box;
    ASSERT_TRUE(plat::TextInkBox(s.dc, c.x, c.y, c.text, n, advances.data(), &box));
    std::vector<plat::Rect> reported;
    plat::TrackDrawing(s.dc, &reported);
    ASSERT_TRUE(plat::ExtTextOutA(s.dc, c.x, c.y, 0, nullptr, c.text, n, advances.data()));
    // Tracking stops here because the context holds a pointer to reported, which is destroyed
    // before the section is.
    plat::TrackDrawing(s.dc, nullptr);
    // Three plain spaces change nothing, so their box is empty and the drawing must report no
    // rectangle at all.
    const bool empty = box.right <= box.left || box.bottom <= box.top;
    if (empty) {
      EXPECT_TRUE(reported.empty()) << c.text;
    } else {
      ASSERT_EQ(reported.size(), 1u) << c.text;
      EXPECT_EQ(reported[0], box) << c.text;
    }
    int changed = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        if (s.At(x, y) == 0x00808080u) continue;
        ++changed;
        EXPECT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
            << c.text << " " << x << "," << y;
      }
    // This works in both directions: an empty box allows no changed pixel, and a box with area
    // must contain at least one, so blank output cannot pass.
    EXPECT_EQ(changed > 0, !empty) << c.text;
  }
}
