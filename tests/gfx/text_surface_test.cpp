// Device-kind views and the text surface, on the headless platform.
#include <gtest/gtest.h>

#include <string>

#include "base/streams.h"
#include "gfx/text_surface.h"
#include "platform/common/seams.h"
#include "gfx_helpers.h"
#include "styles/styles.h"

using namespace gfxtest;

namespace {

int AddTextStyle(TStyleTable& styles, const std::string& face, std::int32_t points,
                 std::uint32_t colour, std::uint8_t flags = 0) {
  TStyle style(skSpace);
  style.Font->SetName(face);
  style.Font->Size = points;
  style.Font->Color = colour;
  style.Font->Flags = flags;
  return styles.Add(style);
}

// Compares whole 32-bit words, so the background must match in the spare byte too. One differing
// word is enough, and an empty view has no ink.
bool HasInk(const tview& v, std::uint32_t background) {
  for (std::uint32_t w : Read(v))
    if (w != background) return true;
  return false;
}

class SurfaceTest : public ::testing::Test {
 protected:
  TStyleTable Styles;
};

}  // namespace

TEST(DeviceView, HasTheSameLayoutAsPlainMemory) {
  TXif v(3, 2, true);
  ASSERT_NE(v.DC, nullptr);
  ASSERT_NE(v.Bits, nullptr);
  EXPECT_EQ(v.Stride, 12);
  v.PutPixel(0, 0, 0x00ABCDEF);
  // Word 3 is the start of picture row 0: (height 2 - 1 - row 0) * width 3 + column 0.
  EXPECT_EQ(reinterpret_cast<std::uint32_t*>(v.Bits)[3], 0x00ABCDEFu);  // top row lies last
  v.SetSize(4, 4, false);  // changing kind releases the section
  EXPECT_EQ(v.DC, nullptr);
  EXPECT_EQ(v.Bitmap, nullptr);
}

TEST(DeviceView, DrawOfPlainAndDeviceViewsGiveTheSamePixels) {
  // Each pixel is the base plus y * 256 + x, so all fifteen differ and a shifted or flipped
  // drawing cannot pass unnoticed.
  auto plain = Numbered(5, 3, 0x00300000);
  TXif device(5, 3, true);
  plain->CopyTo(device, 0, 0);
  TXif a(8, 6, true), b(8, 6, true);
  a.Clear(0x00111111);
  b.Clear(0x00111111);
  plain->Draw(a.DC, 2, 1);
  device.Draw(b.DC, 2, 1);
  EXPECT_EQ(Read(a), Read(b));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(a.PixelAt(x + 2, y + 1), plain->PixelAt(x, y));
  // The drawing covers x 2 to 6 and y 1 to 3. These two points lie just left of it and just past
  // its bottom right corner.
  EXPECT_EQ(a.PixelAt(1, 1), 0x00111111u);
  EXPECT_EQ(a.PixelAt(7, 4), 0x00111111u);
}

// A plain view taller than one band goes over in several, row for row; and
// with every section refused nothing is drawn and nothing is thrown.
TEST(DeviceView, DrawOfAPlainViewInBandsAndWithoutMemory) {
  const int w = 600, h = static_cast<int>(tview::DrawBandPixels / w) * 2 + 7;  // three bands
  auto plain = Numbered(w, h, 0x00100000);
  TXif target(w, h + 2, true);
  target.Clear(0x00111111);
  plain->Draw(target.DC, 0, 1);
  for (int y : {0, 1, h / 2, h - 1, h, h + 1})
    for (int x : {0, w / 3, w - 1})
      ASSERT_EQ(target.PixelAt(x, y), y == 0 || y > h ? 0x00111111u : plain->PixelAt(x, y - 1))
          << x << ", " << y;
  plat::detail::RefuseSectionsFrom(4);
  target.Clear(0x00222222);  // the target's own section exists already
  EXPECT_NO_THROW(plain->Draw(target.DC, 0, 0));
  plat::detail::RefuseSectionsFrom(0);
  EXPECT_EQ(target.PixelAt(w / 2, h / 2), 0x00222222u);
}

TEST(DeviceView, LoadFromStreamKeepsTheKind) {
  // Listed top row first, the order in which Read returns pixels; RawBottomUp turns it round for
  // the stored form.
  const Words top{1, 2, 3, 4, 5, 6};
  TMemFile f{StoredPicture(3, 2, RawBottomUp(3, 2, top))};
  TXif v(1, 1, true);
  v.LoadFromStream(f);
  EXPECT_NE(v.DC, nullptr);
  EXPECT_EQ(v.Width, 3);
  EXPECT_EQ(Read(v), top);
}

TEST_F(SurfaceTest, StartsWithoutFontAndWithTheDefaults) {
  TSurface s(30, 20);
  EXPECT_EQ(s.Width(), 30);
  EXPECT_EQ(s.Height(), 20);
  EXPECT_NE(s.DC(), nullptr);
  EXPECT_EQ(s.CurrentStyle(), -1);
  EXPECT_EQ(s.Font, nullptr);
  EXPECT_EQ(s.LinkMap, nullptr);
  EXPECT_EQ(s.Transparency, 255);
  EXPECT_EQ(s.TransparentColor, 0x00FFFFFFu);
  s.FillRect(0, 0, 29, 19, 0x00E0E0E0);
  EXPECT_EQ(s.Pixel(29, 19), 0x00E0E0E0u);
}

TEST_F(SurfaceTest, SameStyleTwiceMakesOneFont) {
  const int small = AddTextStyle(Styles, "Arial", 10, 0);
  TSurface s(100, 60);
  s.SelectStyle(small, Styles);
  ASSERT_NE(s.Font, nullptr);
  EXPECT_EQ(s.CurrentStyle(), small);
  const plat::HFONT first = s.Font;
  const int height = s.TextHeight("Xg");
  EXPECT_GT(height, 0);
  // Had a second font been made, it would be the new, much larger size.
  Styles.Get(small)->Font->Size = 40;
  s.SelectStyle(small, Styles);
  EXPECT_EQ(s.Font, first);
  EXPECT_EQ(s.TextHeight("Xg"), height);
}

TEST_F(SurfaceTest, NonTextStyleOrUnknownNumberKeepsTheFontAndColour) {
  const int red = AddTextStyle(Styles, "Arial", 12, 0x000000FF);  // COLORREF red
  TSurface s(60, 30);
  s.SelectStyle(red, Styles);
  const plat::HFONT font = s.Font;
  const int height = s.TextHeight("X");
  for (int index :
       {int(GlyphStyle), int(PictureStyle), int(ControlStyle), Styles.Count(), 65535, -1, -7}) {
    s.SelectStyle(index, Styles);
    EXPECT_EQ(s.CurrentStyle(), red) << index;
    EXPECT_EQ(s.Font, font) << index;
  }
  EXPECT_EQ(s.TextHeight("X"), height);
  s.FillRect(0, 0, 59, 29, 0x00FFFFFF);
  s.TextOut("XX", 2, 2);
  bool red_ink = false;
  for (std::uint32_t w : Read(*s.View))
    if (((w >> 16) & 0xFF) >= 0xF0 && ((w >> 8) & 0xFF) < 0x40 && (w & 0xFF) < 0x40) red_ink = true;
  EXPECT_TRUE(red_ink) << "text keeps the red of the text style (pixel word 0x00FF....)";
}

TEST_F(SurfaceTest, ChangingStyleMakesItsFont) {
  const int small = AddTextStyle(Styles, "Arial", 8, 0);
  const int big = AddTextStyle(Styles, "Arial", 30, 0, sfBold);
  TSurface s(200, 80);
  s.SelectStyle(small, Styles);
  const int h1 = s.TextHeight("X");
  s.SelectStyle(big, Styles);
  EXPECT_EQ(s.CurrentStyle(), big);
  EXPECT_GT(s.TextHeight("X"), h1);
  EXPECT_GT(s.Ascent(), 0);
  EXPECT_LT(s.Ascent(), s.TextHeight("X"));
  s.ReleaseFont();
  EXPECT_EQ(s.Font, nullptr);
  EXPECT_EQ(s.CurrentStyle(), -1);
}

TEST_F(SurfaceTest, TextOutOfEmptyTextDrawsNothing) {
  TSurface s(40, 20);
  s.SelectStyle(AddTextStyle(Styles, "Arial", 12, 0), Styles);
  s.FillRect(0, 0, 39, 19, 0x00FFFFFF);
  s.TextOut("", 0, 0);
  EXPECT_FALSE(HasInk(*s.View, 0x00FFFFFF));
  s.TextOut("W", 0, 0);
  EXPECT_TRUE(HasInk(*s.View, 0x00FFFFFF));
}

// TextOutLines against the same lines drawn one by one with TextOut.
TEST_F(SurfaceTest, TextOutLinesBreaksAtCarriageReturns) {
  const int style = AddTextStyle(Styles, "Arial", 10, 0);
  TSurface lines(120, 120), manual(120, 120);
  lines.SelectStyle(style, Styles);
  manual.SelectStyle(style, Styles);
  const int h = manual.TextHeight("a");
  const int hs = manual.TextHeight(" ");
  ASSERT_GT(h, 0);
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> drawn;  // line and its y
  };
  const Case cases[] = {
      {"abc", {{"abc", 5}}},
      {"a\r\n\r\nb", {{"a", 5}, {"b", 5 + h + hs}}},
      {"a\rb\rc", {{"a", 5}, {"b", 5 + h}, {"c", 5 + 2 * h}}},
      {"a\nb", {{"ab", 5}}},  // line feeds alone do not break
      {"\rq", {{"q", 5 + hs}}},
  };
  for (const Case& c : cases) {
    lines.FillRect(0, 0, 119, 119, 0x00FFFFFF);
    manual.FillRect(0, 0, 119, 119, 0x00FFFFFF);
    lines.TextOutLines(c.text, 3, 5);
    for (const auto& [text, y] : c.drawn) manual.TextOut(text, 3, y);
    EXPECT_EQ(Read(*lines.View), Read(*manual.View)) << c.text;
  }
}

TEST(SimpleFont, ReplacesAndRestores) {
  TXif v(50, 50, true);
  plat::HFONT slot = nullptr;
  plat::Size before{}, big{}, small{};
  plat::GetTextExtentPoint32A(v.DC, "X", 1, &before);
  SetSimpleFont(v.DC, slot, "Arial", 30);
  ASSERT_NE(slot, nullptr);  // keeps the font the first call displaced
  plat::GetTextExtentPoint32A(v.DC, "X", 1, &big);
  // The slot is already filled, so this call must replace only the 30 point font and leave the
  // displaced one in the slot for the final restore.
  SetSimpleFont(v.DC, slot, "Arial", 8);
  plat::GetTextExtentPoint32A(v.DC, "X", 1, &small);
  EXPECT_GT(big.cy, small.cy);
  SetSimpleFont(v.DC, slot, "Arial", 0);
  EXPECT_EQ(slot, nullptr);
  plat::Size after{};
  plat::GetTextExtentPoint32A(v.DC, "X", 1, &after);
  EXPECT_EQ(after.cy, before.cy);
}

// The context's own earlier font must survive any sequence of calls,
// including points 0 twice in a row.
TEST(SimpleFont, NeverDeletesTheContextsEarlierFont) {
  TXif v(10, 10, true);
  plat::FontDescription fd{};
  fd.height = -12;
  fd.weight = 400;
  fd.charSet = 1;
  const plat::HFONT mine = plat::CreateFontIndirectA(&fd);
  // SelectObject returns what it displaces; that object is kept so that the test's font can be
  // taken out of the context at the end.
  const plat::HGDIOBJ original = plat::SelectObject(v.DC, mine);
  plat::HFONT slot = nullptr;
  SetSimpleFont(v.DC, slot, "Arial", 10);
  SetSimpleFont(v.DC, slot, "", 0);
  // The slot is null again by now, so this call has nothing to restore and must leave the selected
  // font alone.
  SetSimpleFont(v.DC, slot, "", 0);
  SetSimpleFont(v.DC, slot, "Arial", 14);
  SetSimpleFont(v.DC, slot, "", 0);
  // One call does two jobs: its result shows that the test's font was the selected one, and it
  // deselects that font before it is deleted.
  EXPECT_EQ(plat::SelectObject(v.DC, original), mine);
  EXPECT_TRUE(plat::DeleteObject(mine));  // still a live font
}

TEST_F(SurfaceTest, TheSameNumberOfAnotherTableSelectsThatTablesFont) {
  TStyleTable other;
  const int small = AddTextStyle(Styles, "Arial", 8, 0);
  const int big = AddTextStyle(other, "Arial", 30, 0);
  ASSERT_EQ(small, big);
  TSurface s(200, 60);
  s.SelectStyle(small, Styles);
  const int narrow = s.TextWidth("MMMM");
  s.SelectStyle(big, other);
  EXPECT_GT(s.TextWidth("MMMM"), narrow);
  s.SelectStyle(small, Styles);
  EXPECT_EQ(s.TextWidth("MMMM"), narrow);
}
