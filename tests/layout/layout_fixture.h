// Shared set-up for the layout tests: the tables of a book of their own
// (styles, pictures, anchors), a small page surface with a page drawer on it
// and a link map attached, and helpers that add pictures and styles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/streams.h"
#include "gfx/link_map.h"
#include "gfx/text_surface.h"
#include "layout/book_tables.h"
#include "layout/page_draw.h"
#include "layout/page_model.h"
#include "tools/bookwriter/bookwriter.h"

inline constexpr std::uint32_t White = 0x00FFFFFF;

class LayoutTest : public ::testing::Test {
 protected:
  static constexpr int SurfaceWidth = 700;
  static constexpr int SurfaceHeight = 200;

  void SetUp() override {
    Surface = std::make_unique<TSurface>(SurfaceWidth, SurfaceHeight);
    Surface->View->Clear(White);
    Links.Create(SurfaceWidth, SurfaceHeight);
    Surface->LinkMap = &Links;
    Drawer = std::make_unique<TPageDrawer>(*Surface, Book);
    // Image 0 is placed at the origin by page drawing; keep it out of the
    // way of the pictures the tests place.
    AddPicture(1, 1, 0x00123456);
  }

  void TearDown() override {
    Drawer.reset();  // flushes the run left open
    Surface.reset();
  }

  // A solid picture; ascent defaults to its height (it stands on the baseline).
  uint16_t AddPicture(int width, int height, std::uint32_t colour, int ascent = -1,
                      uint8_t overhang = 0) {
    return AddPictureSpec(ImageSpec::Solid(width, height, colour, ascent, overhang));
  }

  uint16_t AddPictureSpec(const ImageSpec& spec) {
    TMemFile record(EncodeImageRecord(spec));
    AddImage(Book.Images, record);
    return static_cast<uint16_t>(Book.Images.size() - 1);
  }

  uint16_t AddTextStyle(const std::string& face = "Liberation Sans", int points = 12,
                        const std::string& link = "", uint32_t colour = 0) {
    TStyle style(skSpace);
    style.Font->SetName(face);
    style.Font->Size = points;
    style.Font->Color = colour;
    style.Link = link;
    return static_cast<uint16_t>(Book.Styles.Add(style));
  }

  uint16_t AddPictureStyle(uint8_t kind, const std::string& link) {
    TStyle style(kind);
    style.Link = link;
    return static_cast<uint16_t>(Book.Styles.Add(style));
  }

  // First column of row y holding colour, or -1.
  int FindColumn(int y, std::uint32_t colour) const {
    for (int x = 0; x < Surface->Width(); ++x)
      if (Surface->Pixel(x, y) == colour) return x;
    return -1;
  }

  int CountColour(std::uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < Surface->Height(); ++y)
      for (int x = 0; x < Surface->Width(); ++x) n += Surface->Pixel(x, y) == colour;
    return n;
  }

  TBookTables Book;
  std::unique_ptr<TSurface> Surface;
  T2D Links;
  std::unique_ptr<TPageDrawer> Drawer;
};

// A line of items for tests.
inline std::unique_ptr<TLine> MakeTestLine(std::initializer_list<TViewItem> items,
                                           uint8_t align = laLeft, int ascent = 10,
                                           int descent = 0) {
  auto line = std::make_unique<TLine>(align);
  for (const TViewItem& item : items)
    line->Items.push_back(std::make_unique<TViewItem>(item.Code, item.Style));
  line->Ascent = ascent;
  line->Descent = descent;
  line->Height = ascent + descent;
  return line;
}
