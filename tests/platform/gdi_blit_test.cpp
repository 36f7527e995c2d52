// BitBlt between memory contexts, to windows and to printers; device caps and
// print documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gdi_helpers.h"
#include "platform/headless/control.h"
#include "platform/common/seams.h"

using gdi_test::Section;
namespace hl = plat::headless;

namespace {

// Checks how pixels travel from a section through BitBlt into another section, a printer target or
// a headless window, and what GetDeviceCaps answers for these contexts. Number fills a source with
// SourceValue, which encodes the position in the colour, so a pixel that lands in the wrong place
// shows up as a wrong value. Printer tests move a RecordingPrinter into CreatePrinterDC and then
// read its log; window tests read back through hl::WindowPixel. The log has to outlive the printer
// context, because the recorder holds a reference to it.
std::uint32_t SourceValue(int x, int y) { return 0x00010000u * (y + 1) + 0x0101u * (x + 1); }

// Goes through At, so y = 0 is the top of the picture although memory holds that row last. Pixel
// (0, 0) becomes 0x00010101 and (3, 2) becomes 0x00030404.
void Number(Section& s) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.At(x, y) = SourceValue(x, y);
}

class RecordingPrinter : public plat::PrintTarget {
 public:
  struct Log {
    std::vector<std::string> events;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };
  RecordingPrinter(Log& log, int dpiX, int dpiY) : log_(log), dpiX_(dpiX), dpiY_(dpiY) {}
  int DotsPerInchX() const override { return dpiX_; }
  int DotsPerInchY() const override { return dpiY_; }
  bool StartDoc(const char* name) override {
    log_.events.push_back(std::string("start ") + name);
    return true;
  }
  // Events pile up over several calls, but geometry and pixels describe the last blit. Copying row
  // by row drops any gap between width and perRow, so pixel (x, y) ends up at index y * width + x.
  void Blit(int x, int y, int width, int height, const std::uint32_t* pixels, int perRow) override {
    log_.events.push_back("blit");
    log_.x = x, log_.y = y, log_.width = width, log_.height = height;
    log_.pixels.clear();
    for (int r = 0; r < height; ++r)
      log_.pixels.insert(log_.pixels.end(), pixels + r * perRow, pixels + r * perRow + width);
  }
  bool EndDoc() override {
    log_.events.push_back("end");
    return true;
  }

 private:
  Log& log_;
  int dpiX_, dpiY_;
};

}  // namespace

TEST(GdiBlit, CopiesExactlyAndClipsToBothContexts) {
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
  };
  const Case cases[] = {
      {"whole source inside", 1, 1, 4, 3, 0, 0},
      {"cut by the target's right and bottom", 4, 5, 4, 3, 0, 0},
      {"target left and top outside", -2, -1, 4, 3, 0, 0},
      {"source offset, cut by the source", 0, 0, 6, 6, 2, 1},
      {"source start outside", 2, 2, 4, 3, -1, -2},
      {"nothing overlaps", 7, 0, 4, 3, 0, 0},
      {"empty", 1, 1, 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    Section src(4, 3), dst(6, 6, 0x00EEEEEE);
    Number(src);
    ASSERT_TRUE(plat::BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, plat::SRCCOPY))
        << c.what;
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x) {
        const int u = x - c.x + c.sx, v = y - c.y + c.sy;
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && u >= 0 &&
                            u < src.width && v >= 0 && v < src.height;
        EXPECT_EQ(dst.At(x, y), inside ? SourceValue(u, v) : 0x00EEEEEEu)
            << c.what << " at " << x << "," << y;
      }
  }
}

TEST(GdiBlit, OverlappingCopyWithinOneSection) {
  Section s(5, 1);
  Number(s);
  // Source columns 0 to 3 move to columns 1 to 4. A plain left-to-right copy in place would read
  // pixels it had just overwritten and spread the value of column 0 over the whole row.
  ASSERT_TRUE(plat::BitBlt(s.dc, 1, 0, 4, 1, s.dc, 0, 0, plat::SRCCOPY));
  const std::uint32_t expected[] = {SourceValue(0, 0), SourceValue(0, 0), SourceValue(1, 0),
                                    SourceValue(2, 0), SourceValue(3, 0)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(s.At(x, 0), expected[x]);
}

TEST(GdiBlit, OnlyPlainCopiesAreOffered) {
  Section a(2, 2), b(2, 2);
  // An operation code other than SRCCOPY is refused, and so is a null source context.
  EXPECT_FALSE(plat::BitBlt(b.dc, 0, 0, 2, 2, a.dc, 0, 0, 0x00EE0086));
  EXPECT_FALSE(plat::BitBlt(b.dc, 0, 0, 2, 2, nullptr, 0, 0, plat::SRCCOPY));
}

TEST(GdiPrinter, TargetReceivesTopRowFirstPixelsAndAnswersDotsPerInch) {
  RecordingPrinter::Log log;
  plat::HDC printer = plat::CreatePrinterDC(std::make_unique<RecordingPrinter>(log, 600, 300));
  ASSERT_NE(printer, nullptr);
  EXPECT_NE(plat::PrinterTargetOf(printer), nullptr);
  EXPECT_EQ(plat::GetDeviceCaps(printer, plat::LOGPIXELSX), 600);
  EXPECT_EQ(plat::GetDeviceCaps(printer, plat::LOGPIXELSY), 300);

  plat::DocInfo doc;
  doc.docName = "Quillet page";
  EXPECT_GT(plat::StartDocA(printer, &doc), 0);
  Section page(3, 2);
  Number(page);
  ASSERT_TRUE(plat::BitBlt(printer, 5, 7, 3, 2, page.dc, 0, 0, plat::SRCCOPY));
  EXPECT_GT(plat::EndDoc(printer), 0);

  EXPECT_EQ(log.events, (std::vector<std::string>{"start Quillet page", "blit", "end"}));
  EXPECT_EQ(log.x, 5);
  EXPECT_EQ(log.y, 7);
  ASSERT_EQ(log.width, 3);
  ASSERT_EQ(log.height, 2);
  ASSERT_EQ(log.pixels.size(), 6u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(log.pixels[y * 3 + x], SourceValue(x, y));
  // The top-left pixel handed over is the last row of the bottom-up section.
  EXPECT_EQ(log.pixels[0], *reinterpret_cast<const std::uint32_t*>(page.bits + 3 * 4));
  EXPECT_TRUE(plat::DeleteDC(printer));
}

TEST(GdiPrinter, BlitIsClippedToTheSource) {
  RecordingPrinter::Log log;
  plat::HDC printer = plat::CreatePrinterDC(std::make_unique<RecordingPrinter>(log, 96, 96));
  Section page(3, 2);
  Number(page);
  ASSERT_TRUE(plat::BitBlt(printer, 0, 0, 10, 10, page.dc, 1, 0, plat::SRCCOPY));
  EXPECT_EQ(log.width, 2);
  EXPECT_EQ(log.height, 2);
  EXPECT_EQ(log.pixels, (std::vector<std::uint32_t>{SourceValue(1, 0), SourceValue(2, 0),
                                                    SourceValue(1, 1), SourceValue(2, 1)}));
  // Nothing to draw text on, and no printer behind other contexts.
  EXPECT_FALSE(plat::TextOutA(printer, 0, 0, "a", 1));
  EXPECT_EQ(plat::PrinterTargetOf(page.dc), nullptr);
  EXPECT_EQ(plat::StartDocA(page.dc, nullptr), -1);
  EXPECT_EQ(plat::CreatePrinterDC(nullptr), nullptr);
  plat::DeleteDC(printer);
}

class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    plat::WindowClass wc;
    wc.proc = plat::DefWindowProcA;
    wc.className = "GdiTestWindow";
    plat::RegisterClassA(wc);
  }
  void TearDown() override { hl::Reset(); }

  // The window sits at (10, 20) on the screen, while the tests draw and read in coordinates
  // relative to the window.
  static plat::HWND MakeWindow(int w, int h) {
    return plat::CreateWindowExA(0, "GdiTestWindow", "", plat::WS_SYSMENU, 10, 20, w, h, nullptr,
                                 nullptr, plat::ModuleInstance(), nullptr);
  }
};

TEST_F(GdiWindow, BlitAndTextReachTheWindowsPixels) {
  plat::HWND window = MakeWindow(8, 6);
  ASSERT_NE(window, nullptr);
  plat::HDC dc = plat::GetDC(window);
  ASSERT_NE(dc, nullptr);
  Section src(4, 3);
  Number(src);
  // Of source columns 0 to 3 only 0 and 1 fit, at window columns 6 and 7 and rows 1 to 3. The
  // pixels at (5, 1) and (6, 4) lie just outside and keep their 0.
  ASSERT_TRUE(plat::BitBlt(dc, 6, 1, 4, 3, src.dc, 0, 0, plat::SRCCOPY));
  // Clipped to the window's 8 columns.
  EXPECT_EQ(hl::WindowPixel(window, 6, 1), SourceValue(0, 0));
  EXPECT_EQ(hl::WindowPixel(window, 7, 3), SourceValue(1, 2));
  EXPECT_EQ(hl::WindowPixel(window, 5, 1), 0u);
  EXPECT_EQ(hl::WindowPixel(window, 6, 4), 0u);

  gdi_test::Font font("Arial", -8);
  {
    // The inner scope puts the old font back while the context is still alive; ReleaseDC below
    // frees it.
    gdi_test::Selected sel(dc, font.handle);
    plat::SetBkMode(dc, plat::TRANSPARENT);
    plat::SetTextColor(dc, 0x00FFFFFF);
    ASSERT_TRUE(plat::TextOutA(dc, 0, 0, "H", 1));
  }
  // Counts columns 0 to 3 only, which the blit did not touch, so nonzero pixels there come from
  // the text.
  int lit = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) lit += hl::WindowPixel(window, x, y) != 0;
  EXPECT_GT(lit, 3);

  // A window context holds no bitmap and goes back through ReleaseDC only.
  EXPECT_EQ(plat::SelectObject(dc, src.bitmap), nullptr);
  EXPECT_FALSE(plat::DeleteDC(dc));
  plat::ReleaseDC(window, dc);
  EXPECT_EQ(plat::SetBkMode(dc, plat::TRANSPARENT), 0);  // freed
  plat::DestroyWindow(window);
}

TEST_F(GdiWindow, ContextOfAWindowDestroyedMeanwhileDrawsNothing) {
  plat::HWND window = MakeWindow(8, 6);
  plat::HDC dc = plat::GetDC(window);
  plat::DestroyWindow(window);
  Section src(4, 3);
  // The context handle outlives its window: drawing through it fails, and it is still handed back
  // with ReleaseDC.
  EXPECT_FALSE(plat::BitBlt(dc, 0, 0, 4, 3, src.dc, 0, 0, plat::SRCCOPY));
  EXPECT_FALSE(plat::TextOutA(dc, 0, 0, "H", 1));
  plat::ReleaseDC(window, dc);
}

TEST_F(GdiWindow, ScreenContextsAnswerTheScreenSize) {
  hl::SetScreenSize(1280, 720);
  plat::HWND window = MakeWindow(8, 6);
  plat::HDC dc = plat::GetDC(window);
  Section s(2, 2);
  // A memory context gives the same answers as a window context.
  for (plat::HDC context : {dc, s.dc}) {
    EXPECT_EQ(plat::GetDeviceCaps(context, plat::HORZRES), 1280);
    EXPECT_EQ(plat::GetDeviceCaps(context, plat::VERTRES), 720);
    EXPECT_EQ(plat::GetDeviceCaps(context, plat::LOGPIXELSX), 96);
    EXPECT_EQ(plat::GetDeviceCaps(context, plat::LOGPIXELSY), 96);
  }
  plat::ReleaseDC(window, dc);
  plat::DestroyWindow(window);
}
