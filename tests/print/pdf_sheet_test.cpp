// PDF sheets drawn by a renderer at the printer's resolution: a picture
// placed as blocks of f x f dots per pixel, embedded at its own size, shows
// each pixel as exactly its block, at factors and widths where a renderer's
// fixed-point stepping would slip a dot if the picture were painted whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/print/pdf_sheet.h"
#include "tests/print/print_fixture.h"

namespace printing {
namespace {

// Every pixel its own colour, so a block shifted by one dot shows.
std::uint32_t Colour(int x, int y) {
  return (static_cast<std::uint32_t>(x * 37 + y * 11) & 0xFF) << 16 |
         (static_cast<std::uint32_t>(x) & 0xFF) << 8 | (static_cast<std::uint32_t>(y) & 0xFF);
}

TEST(PdfSheet, BlocksDrawnAtThePrintersResolutionAreExact) {
  if (!std::filesystem::exists(Mutool))
    GTEST_SKIP() << Mutool << " is missing (scripts/setup.sh installs it)";
  char pattern[] = "/tmp/ql-sheet-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  struct Case {
    int dpi, width, height;
  } cases[] = {{600, 500, 30}, {1200, 150, 100}, {2400, 90, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    const int f = c.dpi / 96;
    const int margin = c.dpi / 10;  // the printable area's corner, 0.1 inch in
    TSheetGeometry g;
    g.DotsPerInchX = g.DotsPerInchY = c.dpi;
    g.Left = g.Top = 254;
    // Sheets of whole inches, as media sizes are of whole points: the page's
    // corners fall on whole dots.
    g.Width = (c.width * f + 2 * margin + c.dpi - 1) / c.dpi * 2540;
    g.Length = (c.height * f + 2 * margin + c.dpi - 1) / c.dpi * 2540;
    // Bottom-up rows, as a view stores them.
    std::vector<std::uint32_t> pixels(std::size_t(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        pixels[std::size_t(c.height - 1 - y) * c.width + x] = Colour(x, y);
    TPdfSheet sheet(g);
    ASSERT_TRUE(sheet.PlaceBlocks(0, 0, c.width, c.height,
                                  &pixels[std::size_t(c.height - 1) * c.width], -c.width, f, f))
        << sheet.Error();
    std::vector<unsigned char> pdf;
    ASSERT_TRUE(sheet.Finish(pdf)) << sheet.Error();
    const std::string file = dir + "/sheet.pdf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    TRaster r;
    ASSERT_TRUE(RenderPdf(file, c.dpi, dir, r)) << ReadText(dir + "/mutool.log");
    ASSERT_GE(r.Width, margin + c.width * f);
    ASSERT_GE(r.Height, margin + c.height * f);
    int wrong = 0;
    for (int y = 0; y < c.height * f && wrong < 5; ++y)
      for (int x = 0; x < c.width * f && wrong < 5; ++x)
        if (r.At(margin + x, margin + y) != Colour(x / f, y / f)) {
          ADD_FAILURE() << "dot " << x << ", " << y << ": " << std::hex
                        << r.At(margin + x, margin + y) << " for " << Colour(x / f, y / f)
                        << " (next " << Colour(x / f + 1, y / f) << ")" << std::dec;
          ++wrong;
        }
    EXPECT_EQ(r.At(margin - 1, margin), 0xFFFFFFu);
    EXPECT_EQ(r.At(margin + c.width * f, margin), 0xFFFFFFu);
    EXPECT_EQ(r.At(margin, margin + c.height * f), 0xFFFFFFu);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace printing
