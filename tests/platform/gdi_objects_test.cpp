// Sections, contexts and the selection rules between them.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_helpers.h"

using gdi_test::Font;
using gdi_test::Section;

namespace {

// Checks the life of graphics objects: how CreateDIBSection lays out its memory and refuses bad
// headers, and how SelectObject and DeleteObject depend on each other. Header builds a description
// that the tests use as it is or spoil in one field. The selection tests follow one rule
// throughout: an object selected into a context cannot be deleted until it is swapped out or that
// context is gone. That is why they keep the handle SelectObject returns and select it back before
// deleting.
plat::BitmapHeader Header(int w, int h) {
  plat::BitmapHeader header;
  header.width = w;
  header.height = h;
  return header;
}

}  // namespace

TEST(GdiSection, RowsRunBottomUpWithBlueGreenRedBytes) {
  // Draw a solid band into the top rows of a section and find it at the end
  // of the memory block, in blue, green, red order.
  Font f("Arial", -12, 400, false, false, true);
  // Starts out black, so any nonzero byte found later was drawn by the text call.
  Section s(40, 20, 0x00000000);
  plat::SetBkMode(s.dc, plat::TRANSPARENT);
  plat::SetTextColor(s.dc, 0x00332211);  // red 0x11, green 0x22, blue 0x33
  // Declared after the font and the section, so it is destroyed first and deselects the font
  // before either of them goes.
  gdi_test::Selected sel(s.dc, f.handle);
  plat::TextMetrics tm;
  plat::GetTextMetricsA(s.dc, &tm);
  ASSERT_TRUE(plat::TextOutA(s.dc, 0, 0, " ", 1));  // only the strike-out band is ink
  const int stride = s.width * 4;
  int inkRows = 0;
  for (int y = 0; y < tm.ascent; ++y) {
    // With 40 pixels a row takes 160 bytes, so the top row of the 20 starts at byte 19 * 160 =
    // 3040.
    const std::uint8_t* row = s.bits + (s.height - 1 - y) * stride;  // y = 0 is the last row
    // Looks at the blue byte of the leftmost pixel; zero means that the band does not cover this
    // row.
    if (row[0] == 0) continue;
    ++inkRows;
    EXPECT_EQ(row[0], 0x33);
    EXPECT_EQ(row[1], 0x22);
    EXPECT_EQ(row[2], 0x11);
    EXPECT_EQ(row[3], 0x00);
  }
  // The thickness of the band depends on the font, so one row is enough.
  EXPECT_GE(inkRows, 1);
  // The bottom rows of the picture, first in memory, stay untouched.
  for (int i = 0; i < stride; ++i) ASSERT_EQ(s.bits[i], 0);
}

TEST(GdiSection, MemoryIsZeroedAndSizedToTheHeader) {
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  const plat::BitmapHeader header = Header(3, 5);
  void* bits = nullptr;
  plat::HBITMAP bmp = plat::CreateDIBSection(dc, &header, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(bits);
  // 3 by 5 pixels of four bytes make 60 bytes, with no padding between rows.
  for (int i = 0; i < 3 * 5 * 4; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_TRUE(plat::DeleteObject(bmp));
  EXPECT_TRUE(plat::DeleteDC(dc));
}

TEST(GdiSection, HeadersItCannotServeAreRefused) {
  struct Case {
    const char* what;
    plat::BitmapHeader header;
  };
  std::vector<Case> cases;
  // Each case starts from a 4 by 4 header and changes just the named property, so a refusal can be
  // put down to that change.
  auto add = [&](const char* what, auto change) {
    plat::BitmapHeader h = Header(4, 4);
    change(h);
    cases.push_back({what, h});
  };
  add("zero width", [](plat::BitmapHeader& h) { h.width = 0; });
  add("negative width", [](plat::BitmapHeader& h) { h.width = -3; });
  add("zero height", [](plat::BitmapHeader& h) { h.height = 0; });
  add("24 bits", [](plat::BitmapHeader& h) { h.bitCount = 24; });
  add("two planes", [](plat::BitmapHeader& h) { h.planes = 2; });
  add("compressed", [](plat::BitmapHeader& h) { h.compression = 1; });
  add("short header", [](plat::BitmapHeader& h) { h.size = 12; });
  // 60000 * 60000 * 4 is 14.4 billion bytes, more than 32-bit arithmetic can hold.
  add("huge", [](plat::BitmapHeader& h) { h.width = h.height = 60000; });
  // This value has no positive counterpart in 32 bits, so taking its absolute value would
  // overflow.
  add("lowest height", [](plat::BitmapHeader& h) { h.height = INT32_MIN; });
  for (const Case& c : cases) {
    // Starts as a non-null pointer to show that a refused call clears the output. It is only
    // compared, not followed.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(plat::CreateDIBSection(nullptr, &c.header, 0, &bits, nullptr, 0), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  void* bits = nullptr;
  EXPECT_EQ(plat::CreateDIBSection(nullptr, nullptr, 0, &bits, nullptr, 0), nullptr);
}

TEST(GdiSelect, SelectReturnsWhatWasSelectedBefore) {
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  const plat::BitmapHeader header = Header(2, 2);
  void* bits = nullptr;
  plat::HBITMAP a = plat::CreateDIBSection(dc, &header, 0, &bits, nullptr, 0);
  plat::HBITMAP b = plat::CreateDIBSection(dc, &header, 0, &bits, nullptr, 0);
  Font f1("Arial"), f2("Arial", -20);

  plat::HGDIOBJ stockBitmap = plat::SelectObject(dc, a);
  ASSERT_NE(stockBitmap, nullptr);  // a fresh context holds a default bitmap
  EXPECT_EQ(plat::SelectObject(dc, b), a);
  // Selecting the default bitmap back frees b, which the deletions at the end need.
  EXPECT_EQ(plat::SelectObject(dc, stockBitmap), b);

  plat::HGDIOBJ stockFont = plat::SelectObject(dc, f1.handle);
  ASSERT_NE(stockFont, nullptr);
  EXPECT_EQ(plat::SelectObject(dc, f2.handle), f1.handle);
  EXPECT_EQ(plat::SelectObject(dc, stockFont), f2.handle);

  EXPECT_TRUE(plat::DeleteObject(a));
  EXPECT_TRUE(plat::DeleteObject(b));
  EXPECT_TRUE(plat::DeleteDC(dc));
}

TEST(GdiSelect, SelectedObjectsAreNotDeletedAndABitmapServesOneContext) {
  plat::HDC one = plat::CreateCompatibleDC(nullptr);
  plat::HDC two = plat::CreateCompatibleDC(nullptr);
  const plat::BitmapHeader header = Header(2, 2);
  void* bits = nullptr;
  plat::HBITMAP bmp = plat::CreateDIBSection(one, &header, 0, &bits, nullptr, 0);
  plat::HGDIOBJ old = plat::SelectObject(one, bmp);
  // A bitmap held by one context is refused by another, and the null result leaves the second
  // context with what it had.
  EXPECT_EQ(plat::SelectObject(two, bmp), nullptr);
  EXPECT_FALSE(plat::DeleteObject(bmp));

  Font f("Arial");
  plat::HGDIOBJ oldFont1 = plat::SelectObject(one, f.handle);
  plat::HGDIOBJ oldFont2 = plat::SelectObject(two, f.handle);  // fonts may be shared
  EXPECT_NE(oldFont2, nullptr);
  EXPECT_FALSE(plat::DeleteObject(f.handle));
  plat::SelectObject(one, oldFont1);
  // The first context has let go of the font, but the second still holds it, so deletion keeps
  // failing until the next line.
  EXPECT_FALSE(plat::DeleteObject(f.handle));
  plat::SelectObject(two, oldFont2);

  plat::SelectObject(one, old);
  EXPECT_NE(plat::SelectObject(two, bmp), nullptr);  // free again
  // Deleting a context lets go of what it held.
  EXPECT_TRUE(plat::DeleteDC(two));
  // Succeeds without deselecting the bitmap, because the context that held it has just been
  // deleted.
  EXPECT_TRUE(plat::DeleteObject(bmp));
  EXPECT_TRUE(plat::DeleteDC(one));
}

TEST(GdiSelect, StaleAndForeignHandlesFailWithoutHarm) {
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  const plat::BitmapHeader header = Header(2, 2);
  void* bits = nullptr;
  plat::HBITMAP bmp = plat::CreateDIBSection(dc, &header, 0, &bits, nullptr, 0);
  // Later checks need a handle that really is stale, so a failure here ends the test.
  ASSERT_TRUE(plat::DeleteObject(bmp));
  EXPECT_FALSE(plat::DeleteObject(bmp));
  EXPECT_EQ(plat::SelectObject(dc, bmp), nullptr);
  EXPECT_EQ(plat::SelectObject(dc, nullptr), nullptr);
  ASSERT_TRUE(plat::DeleteDC(dc));
  EXPECT_FALSE(plat::DeleteDC(dc));
  plat::Size size;
  EXPECT_FALSE(plat::GetTextExtentPoint32A(dc, "a", 1, &size));
  EXPECT_FALSE(plat::TextOutA(dc, 0, 0, "a", 1));
  EXPECT_EQ(plat::SetBkMode(dc, plat::TRANSPARENT), 0);
  EXPECT_EQ(plat::GetDeviceCaps(dc, plat::LOGPIXELSX), 0);
  // A deleted context is not treated like null, which the first line of this test passes to get a
  // new context.
  EXPECT_EQ(plat::CreateCompatibleDC(dc), nullptr);
  EXPECT_TRUE(plat::GdiFlush());
}

TEST(GdiSelect, ColourAndModeSettersReturnThePreviousValue) {
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  EXPECT_EQ(plat::SetTextColor(dc, 0x00123456), 0u);
  EXPECT_EQ(plat::SetTextColor(dc, 0), 0x00123456u);
  EXPECT_EQ(plat::SetBkMode(dc, plat::TRANSPARENT), plat::OPAQUE);
  // An unknown mode returns 0 and changes nothing: the next call still reports TRANSPARENT as the
  // previous mode.
  EXPECT_EQ(plat::SetBkMode(dc, 7), 0);
  EXPECT_EQ(plat::SetBkMode(dc, plat::OPAQUE), plat::TRANSPARENT);
  plat::DeleteDC(dc);
}
