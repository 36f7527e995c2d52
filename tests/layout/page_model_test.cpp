#include <algorithm>
#include <vector>

#include "layout_fixture.h"

namespace {

std::vector<uint8_t> Payload(const PageSpec& page) { return EncodePagePayload(page); }

// ---- Payload reading ----------------------------------------------------------

TEST(ReadLines, EmptyPayloadAndEmptyLine) {
  TPage page;
  TMemFile zero(Payload(PageSpec{}));
  page.ReadLines(zero);
  EXPECT_TRUE(page.Lines.empty());

  PageSpec one;
  one.Lines.push_back(BlankLine());
  std::vector<uint8_t> bytes = Payload(one);
  EXPECT_EQ(bytes.size(), 4u + 29u);
  TMemFile stream(bytes);
  page.ReadLines(stream);
  ASSERT_EQ(page.Lines.size(), 1u);
  EXPECT_TRUE(page.Lines[0]->Items.empty());
  EXPECT_EQ(page.Lines[0]->Width, 0);
  EXPECT_EQ(stream.Position(), 33);
}

TEST(ReadLines, FieldsInRecordOrder) {
  PageSpec spec;
  LineSpec cover = MakeLine({{0, PictureStyle}});
  cover.Width = 0;
  cover.Height = 450;
  cover.Ascent = 440;
  cover.Descent = 10;
  spec.Lines.push_back(cover);
  LineSpec second = MakeLine({{5, ControlStyle}}, laCentre);
  second.Width = -7;
  second.LeftIndent = 25;
  second.RightIndent = 3;
  spec.Lines.push_back(second);
  std::vector<uint8_t> bytes = Payload(spec);
  ASSERT_EQ(bytes.size(), 70u);  // the shape of a cover page
  TMemFile stream(bytes);
  TPage page;
  page.ReadLines(stream);
  ASSERT_EQ(page.Lines.size(), 2u);
  const TLine& a = *page.Lines[0];
  EXPECT_EQ(a.Height, 450);
  EXPECT_EQ(a.Ascent, 440);
  EXPECT_EQ(a.Descent, 10);
  EXPECT_EQ(a.Align, laLeft);
  ASSERT_EQ(a.Items.size(), 1u);
  EXPECT_EQ(a.Items[0]->Code, 0);
  EXPECT_EQ(a.Items[0]->Style, PictureStyle);
  EXPECT_EQ(a.Items[0]->CachedWidth, -1);
  const TLine& b = *page.Lines[1];
  EXPECT_EQ(b.Width, -7);
  EXPECT_EQ(b.LeftIndent, 25);
  EXPECT_EQ(b.RightIndent, 3);
  EXPECT_EQ(b.Align, laCentre);
  EXPECT_EQ(b.Items[0]->Code, 5);
  EXPECT_EQ(b.Items[0]->Style, ControlStyle);
}

TEST(ReadLines, ShortPayloadKeepsTheLinesReadSoFar) {
  PageSpec spec;
  for (int i = 0; i < 3; ++i) spec.Lines.push_back(MakeLine({{1, 2}, {2, 2}, {3, 2}}));
  const std::vector<uint8_t> full = Payload(spec);  // 4 + 3 * 41 bytes
  struct Case {
    size_t keep;
    size_t lines;
  } cases[] = {
      {0, 0},           {3, 0},           {4, 0},      {4 + 28, 0},          {4 + 41, 1},
      {4 + 41 + 33, 1}, {4 + 41 + 40, 1}, {4 + 82, 2}, {full.size() - 1, 2}, {full.size(), 3},
  };
  for (const Case& c : cases) {
    TMemFile stream(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(c.keep)));
    TPage page;
    page.ReadLines(stream);
    EXPECT_EQ(page.Lines.size(), c.lines) << c.keep;
    for (const auto& line : page.Lines) EXPECT_EQ(line->Items.size(), 3u);
  }
}

TEST(ReadLines, HugeCountsAreCheckedAgainstTheData) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0xFFFFFFFFu);  // lines
  TMemFile onlyCount(bytes);
  TPage page;
  page.ReadLines(onlyCount);
  EXPECT_TRUE(page.Lines.empty());

  for (int i = 0; i < 6; ++i) PutI32(bytes, 0);
  PutU8(bytes, 0);
  PutU32(bytes, 0x40000000u);  // items: 4 GiB worth
  PutU32(bytes, 0x00010001u);
  TMemFile hugeItems(bytes);
  page.ReadLines(hugeItems);
  EXPECT_TRUE(page.Lines.empty());
}

TEST(ReadLines, ReplacesEarlierLines) {
  PageSpec spec;
  spec.Lines.push_back(BlankLine());
  TPage page;
  TMemFile a(Payload(spec));
  page.ReadLines(a);
  TMemFile b(Payload(spec));
  page.ReadLines(b);
  EXPECT_EQ(page.Lines.size(), 1u);
}

// Lines and items given back to a store are handed out again, with nothing
// of the page they came from: the next page reads exactly as without one.
TEST(ReadLines, FromAStoreReadAsFreshLines) {
  PageSpec before;
  LineSpec wide = MakeLine({{7, 2}, {8, 2}, {9, 2}, {10, 2}}, laRight);
  wide.Width = 99;
  wide.LeftIndent = 4;
  wide.RightIndent = 6;
  before.Lines = {wide, wide, wide};
  PageSpec after;
  after.Lines = {MakeLine({{1, 2}}), BlankLine(), MakeLine({{3, 5}, {4, 5}}, laCentre)};

  TLineStore store;
  TPage page;
  page.Offset = 1234;
  TMemFile first(Payload(before));
  page.ReadLines(first, &store);
  std::vector<const TViewItem*> given;
  for (auto& line : page.Lines)
    for (auto& item : line->Items) {
      item->CachedWidth = 50;
      given.push_back(item.get());
    }
  page.Unload(&store);
  TMemFile second(Payload(after));
  page.ReadLines(second, &store);
  TPage fresh;
  TMemFile again(Payload(after));
  fresh.ReadLines(again);

  ASSERT_EQ(page.Lines.size(), fresh.Lines.size());
  bool reused = false;
  for (size_t i = 0; i < fresh.Lines.size(); ++i) {
    const TLine& got = *page.Lines[i];
    const TLine& want = *fresh.Lines[i];
    EXPECT_EQ(std::vector<int32_t>({got.Width, got.Height, got.Ascent, got.Descent, got.LeftIndent,
                                    got.RightIndent, got.Align}),
              std::vector<int32_t>({want.Width, want.Height, want.Ascent, want.Descent,
                                    want.LeftIndent, want.RightIndent, want.Align}))
        << i;
    ASSERT_EQ(got.Items.size(), want.Items.size()) << i;
    for (size_t k = 0; k < got.Items.size(); ++k) {
      EXPECT_EQ(got.Items[k]->Code, want.Items[k]->Code);
      EXPECT_EQ(got.Items[k]->Style, want.Items[k]->Style);
      EXPECT_EQ(got.Items[k]->CachedWidth, -1);
      reused = reused || std::count(given.begin(), given.end(), got.Items[k].get()) > 0;
    }
  }
  EXPECT_TRUE(reused) << "the items given back are used again";
}

TEST(Unload, OnlyPagesBackedByBookData) {
  TPage built;
  built.Lines.push_back(std::make_unique<TLine>());
  built.Unload();
  EXPECT_EQ(built.Lines.size(), 1u);
  EXPECT_EQ(built.Unloaded, 0);

  TPage backed;
  backed.Offset = 1234;
  backed.Lines.push_back(std::make_unique<TLine>());
  backed.Unload();
  EXPECT_TRUE(backed.Lines.empty());
  EXPECT_EQ(backed.Unloaded, 1);
}

// ---- Measuring ----------------------------------------------------------------

using Measuring = LayoutTest;

TEST_F(Measuring, PicturesFromTheImageList) {
  const uint16_t pic = AddPicture(17, 11, 0, 8, 3);
  TViewItem gif(pic, GlyphStyle), chr(pic, PictureStyle), marker(pic, MarkerStyle);
  EXPECT_EQ(ItemWidth(gif, Book, Surface.get()), 17);
  EXPECT_EQ(gif.CachedWidth, -1);  // picture widths are not cached
  EXPECT_EQ(ItemHeight(chr, Book, Surface.get()), 11);
  EXPECT_EQ(ItemAscent(chr, Book, Surface.get()), 8);
  EXPECT_EQ(ItemOverhang(gif, Book), 3);
  EXPECT_EQ(ItemWidth(marker, Book, Surface.get()), 0);
  EXPECT_EQ(ItemHeight(marker, Book, Surface.get()), 0);
  EXPECT_EQ(ItemAscent(marker, Book, Surface.get()), 0);
  EXPECT_EQ(ItemOverhang(marker, Book), 0);
}

TEST_F(Measuring, OutOfRangeNumbersMeasureNothing) {
  TViewItem noImage(60000, GlyphStyle), noStyle(3, 60000);
  EXPECT_EQ(ItemImage(noImage, Book), nullptr);
  EXPECT_EQ(ItemWidth(noImage, Book, Surface.get()), 0);
  EXPECT_EQ(ItemHeight(noImage, Book, Surface.get()), 0);
  EXPECT_EQ(ItemAscent(noImage, Book, Surface.get()), 0);
  EXPECT_EQ(ItemOverhang(noImage, Book), 0);
  EXPECT_EQ(Kind(noStyle, Book), skNone);
  EXPECT_EQ(ItemWidth(noStyle, Book, Surface.get()), 0);
  EXPECT_EQ(ItemHeight(noStyle, Book, Surface.get()), 0);
  EXPECT_FALSE(IsChar(TViewItem(32, 60000), Book, 32));
}

TEST_F(Measuring, SpaceCodes) {
  const uint16_t text = AddTextStyle();
  TViewItem space(32, text), hidden(31, text), mark(150, text), letter('W', text);
  const int32_t w = ItemWidth(space, Book, Surface.get());
  EXPECT_GT(w, 0);
  EXPECT_EQ(space.CachedWidth, w);
  EXPECT_EQ(ItemWidth(hidden, Book, Surface.get()), w);
  EXPECT_EQ(ItemWidth(mark, Book, Surface.get()), 0);
  EXPECT_EQ(ItemWidth(mark, Book, Surface.get()), 0);
  EXPECT_EQ(mark.CachedWidth, -1);
  EXPECT_EQ(ItemWidth(letter, Book, Surface.get()), Surface->TextWidth("W"));
  EXPECT_EQ(ItemHeight(letter, Book, Surface.get()), Surface->TextHeight("W"));
  EXPECT_EQ(ItemAscent(letter, Book, Surface.get()), Surface->Ascent());
  EXPECT_TRUE(IsChar(space, Book, 32));
  EXPECT_FALSE(IsChar(TViewItem(32, GlyphStyle), Book, 32));
  // Code mod 256 is the character.
  TViewItem wide(256 + 'W', text);
  EXPECT_EQ(ItemWidth(wide, Book, Surface.get()), ItemWidth(letter, Book, Surface.get()));
}

TEST_F(Measuring, CacheIsKeptUntilCodeOrStyleChange) {
  const uint16_t text = AddTextStyle();
  TViewItem item('i', text);
  ItemWidth(item, Book, Surface.get());
  item.CachedWidth = 99;
  EXPECT_EQ(ItemWidth(item, Book, Surface.get()), 99);
  item.SetCode('m');
  EXPECT_EQ(item.CachedWidth, -1);
  item.CachedWidth = 5;
  item.SetStyle(text);
  EXPECT_EQ(item.CachedWidth, -1);
}

TEST_F(Measuring, PageReferenceIsAsWideAsFourDigits) {
  const uint16_t text = AddTextStyle("Liberation Sans", 20);
  Surface->SelectStyle(text, Book.Styles);
  Book.Anchors = {{"a", 7}, {"b", 12345}};
  TViewItem a(0, PageRefStyle), b(1, PageRefStyle), none(9, PageRefStyle);
  const int four = Surface->TextWidth("0000");
  EXPECT_GT(four, Surface->TextWidth("7"));
  EXPECT_EQ(ItemWidth(a, Book, Surface.get()), four);
  EXPECT_EQ(ItemWidth(b, Book, Surface.get()), four);
  EXPECT_EQ(ItemWidth(none, Book, Surface.get()), four);
  EXPECT_EQ(Surface->CurrentStyle(), text);  // measuring keeps the font
}

TEST_F(Measuring, WithoutSurfaceTextMeasuresZeroAndIsNotCached) {
  const uint16_t text = AddTextStyle();
  TViewItem item('x', text);
  EXPECT_EQ(ItemWidth(item, Book, nullptr), 0);
  EXPECT_EQ(item.CachedWidth, -1);
  EXPECT_EQ(ItemHeight(item, Book, nullptr), 0);
  EXPECT_EQ(ItemAscent(item, Book, nullptr), 0);
}

// ---- Lines ----------------------------------------------------------------------

TEST_F(Measuring, CalcWidthDropsATrailingSpaceOnlyForRightAndCentre) {
  const uint16_t text = AddTextStyle();
  const uint16_t pic = AddPicture(40, 10, 0);
  // The space as the line measures it: in the text style's face, not in
  // whatever face the surface had before.
  Surface->SelectStyle(text, Book.Styles);
  const int sp = Surface->TextWidth(" ");
  for (uint8_t align : {laLeft, laRight, laCentre, laJustify}) {
    auto line = MakeTestLine({TViewItem(pic, GlyphStyle), TViewItem(32, text)}, align);
    line->CalcWidth(Book, Surface.get());
    const bool dropped = align == laRight || align == laCentre;
    EXPECT_EQ(line->Width, dropped ? 40 : 40 + sp) << int(align);
  }
  TLine empty(laRight);
  empty.Width = 77;
  empty.CalcWidth(Book, Surface.get());
  EXPECT_EQ(empty.Width, 0);
  empty.LeftIndent = 3;
  empty.RightIndent = 4;
  EXPECT_EQ(empty.OuterWidth(), 7);
}

TEST_F(Measuring, AddItemControlCodes) {
  const uint16_t pic = AddPicture(9, 10, 0);
  TLine line(laJustify);
  EXPECT_NE(line.AddItem(2, ControlStyle, Book, Surface.get()), nullptr);
  EXPECT_EQ(line.Align, laRight);
  EXPECT_EQ(line.Items.size(), 1u);
  EXPECT_EQ(line.Width, 0);
  line.AddItem(1, ControlStyle, Book, Surface.get());
  EXPECT_EQ(line.Align, laLeft);
  line.AddItem(4, ControlStyle, Book, Surface.get());
  EXPECT_EQ(line.Align, laJustify);
  line.AddItem(3, ControlStyle, Book, Surface.get());
  EXPECT_EQ(line.Align, laCentre);
  EXPECT_EQ(line.AddItem(13, ControlStyle, Book, Surface.get()), nullptr);
  EXPECT_EQ(line.Items.size(), 4u);
  EXPECT_NE(line.AddItem(5, ControlStyle, Book, Surface.get()), nullptr);  // no further effect
  EXPECT_EQ(line.Align, laCentre);
  line.AddItem(13, GlyphStyle, Book, Surface.get());  // code 13 of another style is an item
  EXPECT_EQ(line.Items.size(), 6u);
  TViewItem* added = line.AddItem(pic, GlyphStyle, Book, Surface.get());
  EXPECT_EQ(line.Items.back().get(), added);
  EXPECT_EQ(line.Width, 9);  // control items and missing pictures add 0
}

}  // namespace
