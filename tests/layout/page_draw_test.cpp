#include <climits>
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace {

constexpr std::uint32_t Red = 0x00FF0000;
constexpr std::uint32_t Green = 0x0000FF00;
constexpr std::uint32_t Blue = 0x000000FF;
constexpr std::uint32_t Black = 0x00000000;
constexpr std::uint32_t Grey = 0x00808080;

struct TRecordedRun {
  int X = 0;
  int Y = 0;
  std::string Text;
  std::vector<std::int32_t> Advances;
};

class PageDrawing : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    Text = AddTextStyle();
    Drawer->Output = [this](plat::HDC dc, int x, int y, const char* text, int length,
                            const std::int32_t* advances) {
      Runs.push_back({x, y, std::string(text, static_cast<size_t>(length)),
                      std::vector<std::int32_t>(advances, advances + length)});
      DefaultRunOutput(dc, x, y, text, length, advances);
    };
  }

  int SpaceWidth() {
    TViewItem space(32, Text);
    return ItemWidth(space, Book, Surface.get());
  }

  int CharWidth(char c) {
    TViewItem item(static_cast<uint16_t>(static_cast<unsigned char>(c)), Text);
    return ItemWidth(item, Book, Surface.get());
  }

  void Draw(TLine& line, int x0, int y, int column = 290) { Drawer->DrawLine(x0, line, y, column); }

  // Whether the surface drawn equals expected pixel for pixel (the first
  // difference named); ink counts expected's pixels that are not white.
  ::testing::AssertionResult DrawnAs(const TSurface& expected, int& ink) {
    ink = 0;
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x) {
        if (Surface->Pixel(x, y) != expected.Pixel(x, y))
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << ": " << Surface->Pixel(x, y) << " drawn, "
                 << expected.Pixel(x, y) << " expected";
        ink += expected.Pixel(x, y) != White;
      }
    return ::testing::AssertionSuccess();
  }

  uint16_t Text = 0;
  std::vector<TRecordedRun> Runs;
};

// ---- Placement by alignment ---------------------------------------------------

struct PlacementCase {
  const char* Name;
  uint8_t Align;
  int X0;
  int LeftIndent;
  int RightIndent;
  int PictureWidth;
  bool TrailingSpace;
  int ExpectedX;
};

TEST_F(PageDrawing, LinePlacementInAColumnOf290) {
  const PlacementCase cases[] = {
      {"left with indent 25", laLeft, 25, 25, 0, 100, false, 50},
      {"left keeps its trailing space", laLeft, 25, 0, 0, 100, true, 25},
      {"centred, width 100", laCentre, 25, 0, 0, 100, false, 120},
      {"centred, width 101", laCentre, 25, 0, 0, 101, false, 119},
      {"centred with indents", laCentre, 25, 20, 10, 100, false, 125},
      {"centred, trailing space ignored", laCentre, 25, 0, 0, 100, true, 120},
      {"right, width 100", laRight, 25, 0, 0, 100, false, 215},
      {"right on the second page", laRight, 365, 0, 0, 100, false, 555},
      {"right with right indent", laRight, 25, 0, 10, 100, false, 205},
      {"right, trailing space ignored", laRight, 25, 0, 0, 100, true, 215},
      {"justified without spaces is left", laJustify, 25, 5, 0, 100, false, 30},
      {"alignment above 3 is left", 9, 25, 5, 0, 100, false, 30},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Surface->View->Clear(White);
    const uint16_t pic = AddPicture(c.PictureWidth, 10, Red);
    auto line = c.TrailingSpace
                    ? MakeTestLine({TViewItem(pic, PictureStyle), TViewItem(32, Text)}, c.Align)
                    : MakeTestLine({TViewItem(pic, PictureStyle)}, c.Align);
    line->LeftIndent = c.LeftIndent;
    line->RightIndent = c.RightIndent;
    int y = 20;
    Drawer->DrawLine(c.X0, *line, y, 290);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(FindColumn(25, Red), c.ExpectedX);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX + c.PictureWidth - 1, 25), Red);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX + c.PictureWidth, 25), White);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX, 19), White);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX, 20), Red);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX, 29), Red);
    EXPECT_EQ(Surface->Pixel(c.ExpectedX, 30), White);
  }
}

TEST_F(PageDrawing, JustificationHandsOutPixelsLeftToRight) {
  const int sp = SpaceWidth();
  const uint16_t a = AddPicture(10, 10, Red), b = AddPicture(10, 10, Green),
                 c = AddPicture(10, 10, Blue), d = AddPicture(10, 10, Black);
  auto line =
      MakeTestLine({TViewItem(a, PictureStyle), TViewItem(32, Text), TViewItem(b, PictureStyle),
                    TViewItem(32, Text), TViewItem(c, PictureStyle), TViewItem(32, Text),
                    TViewItem(d, PictureStyle)},
                   laJustify);
  const int column = 40 + 3 * sp + 7;
  Draw(*line, 25, 20, column);
  EXPECT_EQ(line->Items[1]->CachedWidth, sp + 3);
  EXPECT_EQ(line->Items[3]->CachedWidth, sp + 2);
  EXPECT_EQ(line->Items[5]->CachedWidth, sp + 2);
  EXPECT_EQ(FindColumn(25, Red), 25);
  EXPECT_EQ(FindColumn(25, Green), 25 + 10 + sp + 3);
  EXPECT_EQ(FindColumn(25, Blue), 25 + 20 + 2 * sp + 5);
  EXPECT_EQ(FindColumn(25, Black), 25 + column - 10);  // flush with the right edge

  // Drawn again in the same column the widened widths are the layout: no
  // further pixels are handed out.
  Surface->View->Clear(White);
  Draw(*line, 25, 20, column);
  EXPECT_EQ(line->Items[1]->CachedWidth, sp + 3);
  EXPECT_EQ(FindColumn(25, Black), 25 + column - 10);
}

TEST_F(PageDrawing, JustificationNeverWidensTheLastItem) {
  const int sp = SpaceWidth();
  const uint16_t a = AddPicture(10, 10, Red);
  auto line = MakeTestLine({TViewItem(a, PictureStyle), TViewItem(32, Text),
                            TViewItem(a, PictureStyle), TViewItem(32, Text)},
                           laJustify);
  Draw(*line, 25, 20, 20 + 2 * sp + 5);
  EXPECT_EQ(line->Items[1]->CachedWidth, sp + 5);
  EXPECT_EQ(line->Items[3]->CachedWidth, sp);

  // Two spaces and seven pixels: several passes, 4 and 3.
  auto two =
      MakeTestLine({TViewItem(a, PictureStyle), TViewItem(32, Text), TViewItem(a, PictureStyle),
                    TViewItem(32, Text), TViewItem(a, PictureStyle)},
                   laJustify);
  Draw(*two, 25, 60, 30 + 2 * sp + 7);
  EXPECT_EQ(two->Items[1]->CachedWidth, sp + 4);
  EXPECT_EQ(two->Items[3]->CachedWidth, sp + 3);
}

TEST_F(PageDrawing, SpreadSpacesCostsNothingForHugeExtra) {
  const int sp = SpaceWidth();
  TViewItems items;
  items.push_back(std::make_unique<TViewItem>(32, Text));
  items.push_back(std::make_unique<TViewItem>(32, Text));
  items.push_back(std::make_unique<TViewItem>('x', Text));
  SpreadSpaces(items, INT_MAX, Book, Surface.get());
  EXPECT_GE(items[0]->CachedWidth, sp);
  EXPECT_GE(items[0]->CachedWidth, items[1]->CachedWidth);
  SpreadSpaces(items, 0, Book, Surface.get());
  SpreadSpaces(items, -5, Book, Surface.get());
}

TEST_F(PageDrawing, OverhangMovesTheNextItemBack) {
  const uint16_t a = AddPicture(10, 10, Red, 10, 3), b = AddPicture(10, 10, Green);
  auto line = MakeTestLine({TViewItem(a, PictureStyle), TViewItem(b, PictureStyle)});
  Draw(*line, 25, 20);
  EXPECT_EQ(FindColumn(25, Red), 25);
  EXPECT_EQ(FindColumn(25, Green), 32);
  line->CalcWidth(Book, Surface.get());
  EXPECT_EQ(line->Width, 20);  // widths never subtract the overhang
}

TEST_F(PageDrawing, CodeZeroPictureAtTheOrigin) {
  Book.Images.clear();
  AddPicture(30, 20, Red);  // image 0
  auto line = MakeTestLine({TViewItem(0, PictureStyle)}, laCentre, 20);
  line->LeftIndent = 40;
  Draw(*line, 25, 50);
  EXPECT_EQ(Surface->Pixel(0, 0), Red);
  EXPECT_EQ(Surface->Pixel(29, 19), Red);
  EXPECT_EQ(Surface->Pixel(30, 0), White);
  EXPECT_EQ(Surface->Pixel(0, 20), White);
  EXPECT_EQ(CountColour(Red), 600);
}

TEST_F(PageDrawing, LinesThatDoNotFitAreNotDrawn) {
  const uint16_t a = AddPicture(10, 100, Red), b = AddPicture(10, 40, Green),
                 c = AddPicture(10, 5, Blue);
  TPage page;
  page.Lines.push_back(MakeTestLine({TViewItem(a, PictureStyle)}, laLeft, 100));
  page.Lines.push_back(MakeTestLine({TViewItem(b, PictureStyle)}, laLeft, 40));  // ends at 165
  page.Lines.push_back(MakeTestLine({TViewItem(c, PictureStyle)}, laLeft, 5));
  Drawer->DrawPageLines(25, 25, page, 0, 35, 290);  // bottom limit 200 - 35 = 165
  EXPECT_EQ(CountColour(Red), 1000);
  EXPECT_EQ(CountColour(Green), 0);
  EXPECT_EQ(CountColour(Blue), 0);  // nothing after the first line that does not fit

  Surface->View->Clear(White);
  Drawer->DrawPageLines(25, 24, page, 1, 35, 290);  // from the second line: 24 + 40 < 165
  EXPECT_EQ(CountColour(Red), 0);
  EXPECT_EQ(FindColumn(24, Green), 25);
  EXPECT_EQ(FindColumn(64, Blue), 25);

  Surface->View->Clear(White);
  Drawer->DrawPageLines(25, 70, page, 0, 35, 290);  // first line taller than the room
  Drawer->DrawPageLines(25, 25, page, 3, 35, 290);  // first line beyond the last
  TPage empty;
  Drawer->DrawPageLines(25, 25, empty, 0, 35, 290);
  EXPECT_EQ(CountColour(White), SurfaceWidth * SurfaceHeight);
}

TEST_F(PageDrawing, HiddenSpaceAdvancesWithoutInkAndMarkAdvancesNothing) {
  const int sp = SpaceWidth();
  const uint16_t linkedText = AddTextStyle("Liberation Sans", 12, "#somewhere");
  const uint16_t a = AddPicture(10, 10, Red), b = AddPicture(10, 10, Green);
  auto hidden = MakeTestLine(
      {TViewItem(a, PictureStyle), TViewItem(31, linkedText), TViewItem(b, PictureStyle)});
  Draw(*hidden, 25, 20);
  EXPECT_EQ(FindColumn(25, Green), 25 + 10 + sp);
  EXPECT_TRUE(Runs.empty());
  EXPECT_EQ(CountColour(White), SurfaceWidth * SurfaceHeight - 200);
  for (int x = 0; x < SurfaceWidth; ++x) ASSERT_EQ(Links.Get(x, 25), 0u) << x;

  Surface->View->Clear(White);
  auto mark = MakeTestLine(
      {TViewItem(a, PictureStyle), TViewItem(150, linkedText), TViewItem(b, PictureStyle)});
  Draw(*mark, 25, 20);
  EXPECT_EQ(FindColumn(25, Green), 35);
  EXPECT_TRUE(Runs.empty());
  EXPECT_EQ(Links.Get(35, 25), 0u);
}

TEST_F(PageDrawing, PageReferenceShowsItsAnchorsPageAndLinks) {
  Book.Anchors = {{"first", 3}, {"seventh", 7}};
  Surface->SelectStyle(Text, Book.Styles);
  const int ascent = Surface->Ascent();
  const int four = Surface->TextWidth("0000");
  auto line = MakeTestLine({TViewItem(1, PageRefStyle)}, laLeft, ascent);
  Draw(*line, 25, 20);
  TViewItem* item = line->Items[0].get();

  TSurface expected(SurfaceWidth, SurfaceHeight);
  expected.View->Clear(White);
  expected.SelectStyle(Text, Book.Styles);
  expected.TextOut("7", 25, 20);
  int ink = 0;
  ASSERT_TRUE(DrawnAs(expected, ink));
  EXPECT_GT(ink, 0);
  EXPECT_TRUE(Runs.empty());  // drawn directly, not as a run

  const auto ref = reinterpret_cast<std::uintptr_t>(item);
  EXPECT_EQ(Links.Get(25, 20), ref);
  EXPECT_EQ(Links.Get(25 + four, 20), ref);
  EXPECT_EQ(Links.Get(26 + four, 20), 0u);
  EXPECT_EQ(Links.Get(24, 20), 0u);
  EXPECT_EQ(Links.Get(25, 19), 0u);
  EXPECT_EQ(ItemWidth(*item, Book, Surface.get()), four);
}

TEST_F(PageDrawing, PageReferenceWithoutAnchorShowsNothingAndLinksNowhere) {
  Book.Anchors = {{"only", 7}};
  Surface->SelectStyle(Text, Book.Styles);
  auto line = MakeTestLine({TViewItem(1, PageRefStyle), TViewItem(60000, PageRefStyle)});
  Draw(*line, 25, 20);
  EXPECT_EQ(CountColour(White), SurfaceWidth * SurfaceHeight);
  for (std::uintptr_t cell : Links.Cells) ASSERT_EQ(cell, 0u);
}

TEST_F(PageDrawing, NarrowLinkedCharPicturesAreBlendedWideOnesCopied) {
  Surface->Transparency = 128;
  Surface->TransparentColor = 0x00FF00FF;
  const uint16_t linked = AddPictureStyle(skChar, "#there");
  const uint16_t narrow = AddPicture(19, 10, Black), wide = AddPicture(20, 10, Black);
  auto line = MakeTestLine(
      {TViewItem(narrow, linked), TViewItem(wide, linked), TViewItem(narrow, PictureStyle)});
  Draw(*line, 25, 20);
  EXPECT_EQ(Surface->Pixel(25, 25), 0x007F7F7Fu);  // 255 * 128 / 256 + 0
  EXPECT_EQ(Surface->Pixel(43, 25), 0x007F7F7Fu);
  EXPECT_EQ(Surface->Pixel(44, 25), Black);  // 20 wide: copied
  EXPECT_EQ(Surface->Pixel(63, 25), Black);
  EXPECT_EQ(Surface->Pixel(64, 25), Black);  // not linked: copied
  EXPECT_EQ(Surface->Pixel(82, 25), Black);
  EXPECT_EQ(Surface->Pixel(83, 25), White);
}

TEST_F(PageDrawing, GifPicturesUseTheSurfacesKeyAndTransparency) {
  const std::uint32_t key = 0x00F2F6EC;
  ImageSpec spec;
  spec.Width = 4;
  spec.Height = 1;
  spec.Ascent = 1;
  spec.Pixels = {key, Black, key, Grey};
  const uint16_t pic = AddPictureSpec(spec);
  Surface->TransparentColor = key;
  struct Case {
    uint8_t Transparency;
    std::uint32_t Second, Fourth;
  } cases[] = {{255, White, White}, {0, Black, Grey}, {128, 0x007F7F7F, 0x00BFBFBF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Transparency));
    Surface->View->Clear(White);
    Surface->Transparency = c.Transparency;
    auto line = MakeTestLine({TViewItem(pic, GlyphStyle)}, laLeft, 1);
    Draw(*line, 25, 20);
    EXPECT_EQ(Surface->Pixel(25, 20), White);  // key pixels never drawn
    EXPECT_EQ(Surface->Pixel(26, 20), c.Second);
    EXPECT_EQ(Surface->Pixel(27, 20), White);
    EXPECT_EQ(Surface->Pixel(28, 20), c.Fourth);
  }
}

// ---- Text runs ------------------------------------------------------------------

TEST_F(PageDrawing, OneRunSpansAPictureBetweenTwoCharacters) {
  const int wa = CharWidth('a'), wb = CharWidth('b');
  const uint16_t pic = AddPicture(10, 10, Red);
  Surface->SelectStyle(Text, Book.Styles);
  const int ascent = Surface->Ascent();
  auto line = MakeTestLine({TViewItem('a', Text), TViewItem(pic, GlyphStyle), TViewItem('b', Text)},
                           laLeft, ascent);
  Surface->Transparency = 0;
  Draw(*line, 25, 20);
  ASSERT_EQ(Runs.size(), 1u);
  EXPECT_EQ(Runs[0].Text, "ab");
  EXPECT_EQ(Runs[0].X, 25);
  EXPECT_EQ(Runs[0].Y, 20);
  EXPECT_EQ(Runs[0].Advances, (std::vector<std::int32_t>{wa + 10, wb}));
  EXPECT_EQ(FindColumn(20 + ascent - 5, Red), 25 + wa);
}

TEST_F(PageDrawing, RunsBreakOnStyleAndAtTheEndOfALine) {
  const uint16_t other = AddTextStyle("Liberation Serif", 14, "", 0x000000FF);
  Surface->SelectStyle(Text, Book.Styles);
  const int ascent = Surface->Ascent();
  const int wa = CharWidth('a');
  auto line = MakeTestLine(
      {TViewItem('a', Text), TViewItem(' ', Text), TViewItem('b', other), TViewItem('c', Text)},
      laLeft, 30);
  int y = 20;
  Drawer->DrawLine(25, *line, y, 290);
  auto second = MakeTestLine({TViewItem('d', Text)}, laLeft, 30);
  Drawer->DrawLine(25, *second, y, 290);
  ASSERT_EQ(Runs.size(), 4u);
  EXPECT_EQ(Runs[0].Text, "a ");
  EXPECT_EQ(Runs[0].Advances[0], wa);
  EXPECT_EQ(Runs[0].Y, 50 - ascent);
  EXPECT_EQ(Runs[1].Text, "b");
  EXPECT_EQ(Runs[2].Text, "c");
  EXPECT_EQ(Runs[3].Text, "d");
  EXPECT_EQ(Runs[3].Y, 80 - ascent);
}

TEST_F(PageDrawing, LongRunIsFlushedBeforeItsBufferFills) {
  const int wa = CharWidth('a');
  auto line = std::make_unique<TLine>(laLeft);
  line->Ascent = 20;
  line->Height = 20;
  for (int i = 0; i < 600; ++i) line->Items.push_back(std::make_unique<TViewItem>('a', Text));
  int y = 20;
  Drawer->DrawLine(0, *line, y, 100);
  ASSERT_EQ(Runs.size(), 3u);
  EXPECT_EQ(Runs[0].Text.size(), 256u);
  EXPECT_EQ(Runs[1].Text.size(), 256u);
  EXPECT_EQ(Runs[2].Text.size(), 88u);
  EXPECT_EQ(Runs[1].X, 256 * wa);
  EXPECT_EQ(Runs[2].X, 512 * wa);
  for (const TRecordedRun& run : Runs)
    for (std::int32_t advance : run.Advances) ASSERT_EQ(advance, wa);
}

TEST_F(PageDrawing, RunsPutInkWhereTheLayoutSays) {
  // The same characters drawn as one justified run and one by one with
  // TextOut at the positions the layout gave them look the same.
  Surface->SelectStyle(Text, Book.Styles);
  const int ascent = Surface->Ascent();
  auto line = MakeTestLine({TViewItem('H', Text), TViewItem(' ', Text), TViewItem('i', Text),
                            TViewItem(' ', Text), TViewItem('!', Text)},
                           laJustify, ascent);
  Draw(*line, 25, 20, 150);
  ASSERT_EQ(Runs.size(), 1u);
  TSurface expected(SurfaceWidth, SurfaceHeight);
  expected.View->Clear(White);
  expected.SelectStyle(Text, Book.Styles);
  int x = 25;
  for (const auto& item : line->Items) {
    expected.TextOut(std::string(1, static_cast<char>(item->Code)), x, 20);
    x += item->CachedWidth;
  }
  EXPECT_EQ(x, 175);
  int ink = 0;
  ASSERT_TRUE(DrawnAs(expected, ink));
  EXPECT_GT(ink, 0);
}

// ---- Link map -------------------------------------------------------------------

TEST_F(PageDrawing, LinkMapHoldsTheLinkedItemAtItsPixels) {
  const uint16_t linked = AddPictureStyle(skGif, "http://example.org");
  const uint16_t pic = AddPicture(12, 8, Red);
  Surface->Transparency = 0;
  auto line = MakeTestLine(
      {TViewItem(pic, PictureStyle), TViewItem(pic, linked), TViewItem(pic, linked)}, laLeft, 8);
  Draw(*line, 25, 20);
  const auto first = reinterpret_cast<std::uintptr_t>(line->Items[1].get());
  const auto second = reinterpret_cast<std::uintptr_t>(line->Items[2].get());
  // Item 1 covers x 37..49 (corners included), item 2 from 49 on: the later
  // fill wins on the shared column.
  for (int y = 0; y < SurfaceHeight; ++y)
    for (int x = 0; x < SurfaceWidth; ++x) {
      std::uintptr_t want = 0;
      if (y >= 20 && y <= 28) {
        if (x >= 37 && x < 49)
          want = first;
        else if (x >= 49 && x <= 61)
          want = second;
      }
      ASSERT_EQ(Links.Get(x, y), want) << x << "," << y;
    }
}

TEST_F(PageDrawing, LinkedCharactersAreLinksToo) {
  const uint16_t linked = AddTextStyle("Liberation Sans", 12, "#ch");
  auto line = MakeTestLine({TViewItem('x', linked)}, laLeft, 20);
  Draw(*line, 25, 20);
  const auto item = reinterpret_cast<std::uintptr_t>(line->Items[0].get());
  Surface->SelectStyle(linked, Book.Styles);
  const int top = 40 - Surface->Ascent();
  EXPECT_EQ(Links.Get(25, top), item);
  EXPECT_EQ(Links.Get(25 + CharWidth('x'), top), item);
  EXPECT_EQ(Links.Get(24, top), 0u);
  ASSERT_EQ(Runs.size(), 1u);
}

TEST_F(PageDrawing, NothingIsRecordedWithoutALinkMap) {
  Surface->LinkMap = nullptr;
  const uint16_t linked = AddPictureStyle(skChar, "#x");
  const uint16_t pic = AddPicture(25, 8, Red);
  auto line = MakeTestLine({TViewItem(pic, linked)});
  Draw(*line, 25, 20);
  EXPECT_EQ(FindColumn(25, Red), 25);
}

// ---- Damaged book data ------------------------------------------------------------

TEST_F(PageDrawing, OutOfRangeNumbersDrawNothing) {
  Book.Anchors = {{"a", 1}};
  Surface->Transparency = 0;
  auto line = MakeTestLine({TViewItem(60000, GlyphStyle), TViewItem(60000, PictureStyle),
                            TViewItem('q', 65535), TViewItem(5, PageRefStyle), TViewItem(1, 500)},
                           laJustify);
  Draw(*line, 25, 20);
  EXPECT_EQ(CountColour(White), SurfaceWidth * SurfaceHeight);
  for (std::uintptr_t cell : Links.Cells) ASSERT_EQ(cell, 0u);
  EXPECT_TRUE(Runs.empty());
}

TEST_F(PageDrawing, ExtremeLineFieldsNeitherCrashNorOverflow) {
  const uint16_t linked = AddPictureStyle(skChar, "#x");
  const uint16_t pic = AddPicture(30, 30, Red, INT_MAX, 255);
  const uint16_t low = AddPicture(30, 30, Green, INT_MIN);
  const int32_t extremes[] = {INT_MIN, INT_MIN + 1, -100000, -1, 0, 1, 100000, INT_MAX};
  TPage page;
  for (int32_t v : extremes)
    for (uint8_t align : {laLeft, laRight, laCentre, laJustify, static_cast<uint8_t>(200)}) {
      auto line =
          MakeTestLine({TViewItem(pic, linked), TViewItem(32, Text), TViewItem(low, GlyphStyle),
                        TViewItem('z', Text), TViewItem(32, Text), TViewItem(pic, PictureStyle)},
                       align);
      line->LeftIndent = v;
      line->RightIndent = v == INT_MIN ? INT_MAX : -v;
      line->Ascent = v;
      line->Descent = v;
      line->Height = v;
      line->Width = v;
      page.Lines.push_back(std::move(line));
    }
  for (int32_t x0 : {INT_MIN, -5000, 0, 25, INT_MAX})
    for (int32_t y0 : {INT_MIN, 0, 25, INT_MAX})
      for (int32_t column : {INT_MIN, 0, 290, INT_MAX}) {
        for (auto& line : page.Lines)
          for (auto& item : line->Items) item->CachedWidth = -1;
        Drawer->DrawPageLines(x0, y0, page, 0, INT_MIN, column);
        Drawer->DrawPageLines(x0, y0, page, -3, INT_MAX, column);
      }
  SUCCEED();
}

}  // namespace

namespace {

TEST_F(PageDrawing, DamagedPayloadsReadAndDrawSafely) {
  // Payloads built from mostly plausible and some absurd values, then cut
  // at an arbitrary byte: whatever ReadLines keeps must draw safely.
  Book.Anchors = {{"a", 1}, {"b", -5}};
  AddPictureStyle(skChar, "#a");
  AddPictureStyle(skGif, "http://x");
  AddTextStyle("Liberation Sans", 10, "#b");
  for (int i = 0; i < 6; ++i)
    AddPicture(3 + i * 5, 4 + i * 3, 0x00101010u * static_cast<uint32_t>(i), i * 4,
               static_cast<uint8_t>(i * 50));
  Surface->Transparency = 40;
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const int32_t values[] = {0, 1, 5, 16, 25, 300, -1, -300, INT_MAX, INT_MIN};
  for (int round = 0; round < 150; ++round) {
    std::vector<uint8_t> bytes;
    const uint32_t lines = next(6);
    PutU32(bytes, next(10) == 0 ? 0xFFFFFFFFu : lines);
    for (uint32_t l = 0; l < lines; ++l) {
      for (int f = 0; f < 6; ++f) PutI32(bytes, values[next(10) < 7 ? next(6) : next(10)]);
      PutU8(bytes, static_cast<uint8_t>(next(5)));
      const uint32_t items = next(12);
      PutU32(bytes, next(15) == 0 ? 0x7FFFFFFFu : items);
      for (uint32_t i = 0; i < items; ++i) {
        PutU16(bytes, static_cast<uint16_t>(next(4) == 0 ? next(65536)
                                                         : next(12) + (next(3) == 0 ? 32 : 0)));
        PutU16(bytes, static_cast<uint16_t>(next(8) == 0 ? next(65536) : next(9)));
      }
    }
    bytes.resize(next(static_cast<uint32_t>(bytes.size()) + 1));
    TMemFile stream(bytes);
    TPage page;
    page.ReadLines(stream);
    Drawer->DrawPageLines(static_cast<int>(next(400)) - 50, static_cast<int>(next(250)) - 25, page,
                          0, 10, static_cast<int>(next(400)));
    for (std::uintptr_t cell : Links.Cells) {
      if (cell == 0) continue;
      bool found = false;
      for (const auto& line : page.Lines)
        for (const auto& item : line->Items)
          found = found || reinterpret_cast<std::uintptr_t>(item.get()) == cell;
      ASSERT_TRUE(found) << "link map cell holds no item of the page";
      break;
    }
    Links.FillRect(0, 0, SurfaceWidth - 1, SurfaceHeight - 1, 0);
  }
}

}  // namespace
