// The printing loop on the headless backend with recording printer contexts.
#include "app/print/print_blocks.h"
#include "tests/print/print_fixture.h"

namespace printing {
namespace {

using namespace fixture;
using Pages = PrintTest;

constexpr int Enter = plat::VK_RETURN;
constexpr int Escape = plat::VK_ESCAPE;

TEST_F(Pages, CancelPrintsNothingAndShowsNothing) {
  Start(MakeBook());
  Key(Enter);  // spread 1-2
  PrintWith({Escape});
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Service.Log->ContextsMade, 0);
  EXPECT_TRUE(Service.Log->Docs.empty());
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Page(), 1);
  EXPECT_FALSE(DialogStuck);
  EXPECT_EQ(OpenPrintDialog(), nullptr);
}

TEST_F(Pages, TheDialogOpensOnTheCurrentPageWithTheBooksRange) {
  Start(MakeBook(12));
  Key(Enter);
  Key(Enter);  // spread 3-4
  PrintWith({Escape});
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].From, "3");
  EXPECT_EQ(Dialogs[0].To, "3");
  EXPECT_EQ(Dialogs[0].Min, 0);
  EXPECT_EQ(Dialogs[0].Max, 11);
  EXPECT_EQ(Dialogs[0].Destination, "Desk");  // the default comes first
  EXPECT_EQ(Dialogs[0].Caption, PrintDialogCaption);
}

// Accepting without a change prints the page shown (or its spread) as one
// document, enlarged by dots per inch div 96.
TEST_F(Pages, AcceptingPrintsTheCurrentPageOrSpreadAt600Dpi) {
  struct Case {
    int turns;  // Enter presses before printing
    int width;  // expected printer pixels
  } cases[] = {{0, 2040}, {2, 4080}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    Service.Log = std::make_shared<TPrintLog>();
    Service.DpiX = Service.DpiY = 600;
    Messages.clear();
    Start(MakeBook());
    for (int i = 0; i < c.turns; ++i) Key(Enter);
    const int page = Page();
    PrintWith({Enter});
    ASSERT_EQ(Service.Log->Docs.size(), 1u);
    const TRecordedDoc& doc = Service.Log->Docs[0];
    EXPECT_EQ(doc.Name, "Quillet page");
    EXPECT_TRUE(doc.Joined);  // bands of whole blocks, one under the other
    EXPECT_LE(doc.LargestBand, plat::PrintTarget::BandPixels);
    EXPECT_TRUE(doc.Ended);
    EXPECT_EQ(doc.X, 0);
    EXPECT_EQ(doc.Y, 0);
    EXPECT_EQ(doc.Width, c.width);
    EXPECT_EQ(doc.Height, 2700);
    // Back on the same page, the surface holds what was printed.
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(IsZoomOf(doc, *Reader->Surface->View, 6, 6));
    EXPECT_EQ(Service.Log->Destination, "desk");
    EXPECT_EQ(Service.Log->ContextsGone, 1);  // released after printing
    EXPECT_EQ(Service.Log->StrayBlits, 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Printing completed");
    EXPECT_EQ(Messages[0].Caption, "Quillet");
    EXPECT_EQ(Messages[0].Page, page);
    Close();
  }
}

TEST_F(Pages, ARangeReturnsToThePageShownBefore) {
  Start(MakeBook(12));
  Key(Enter);  // 1-2
  PrintWith(Range("5", "9"));
  ASSERT_EQ(Service.Log->Docs.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TRecordedDoc& d = Service.Log->Docs[static_cast<std::size_t>(i)];
    EXPECT_EQ(d.Width, 680 * 3);
    // The left page's marker, enlarged 3 times.
    EXPECT_EQ(d.Pixels[std::size_t(MarkerY * 3 + 1) * d.Width + MarkerX * 3 + 1],
              MarkerColor(5 + i));
  }
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(WindowWidth(), 680);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Page, 1);  // back before the message
}

// In a book of spreads each index is printed as the window shows it there.
TEST_F(Pages, ARangeInATwoPageBookPrintsOneSpreadPerIndex) {
  Start(MakeBook(12));
  PrintWith(Range("3", "4"));
  ASSERT_EQ(Service.Log->Docs.size(), 2u);
  const int rightMarkerX = 680 - 290 - 25 + MarkerX - 25;  // the right column's marker
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const TRecordedDoc& d = Service.Log->Docs[static_cast<std::size_t>(k)];
    ASSERT_EQ(d.Width, 680 * 3);
    const std::size_t row = std::size_t(MarkerY * 3 + 1) * d.Width;
    EXPECT_EQ(d.Pixels[row + MarkerX * 3 + 1], MarkerColor(3 + k));
    EXPECT_EQ(d.Pixels[row + rightMarkerX * 3 + 1], MarkerColor(4 + k));
  }
  EXPECT_EQ(Page(), 0);
}

TEST_F(Pages, ScaleFactorsFollowEachAxisAndLowResolutionsGiveOne) {
  struct Case {
    int dpiX, dpiY, fx, fy;
  } cases[] = {
      {72, 72, 1, 1}, {95, 300, 1, 3}, {0, 96, 1, 1}, {191, 200, 1, 2}, {1200, 600, 12, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpiX);
    Service.Log = std::make_shared<TPrintLog>();
    Service.DpiX = c.dpiX;
    Service.DpiY = c.dpiY;
    Start(MakeBook());
    PrintWith({Enter});
    ASSERT_EQ(Service.Log->Docs.size(), 1u);
    EXPECT_TRUE(IsZoomOf(Service.Log->Docs[0], *Reader->Surface->View, c.fx, c.fy));
    Close();
  }
}

TEST_F(Pages, AFromPageAfterTheToPagePrintsNothingButSaysSo) {
  Start(MakeBook(12));
  PrintWith(Range("7", "4"));
  EXPECT_EQ(Service.Log->ContextsMade, 1);
  EXPECT_TRUE(Service.Log->Docs.empty());
  EXPECT_EQ(Service.Log->ContextsGone, 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Printing completed");
}

TEST_F(Pages, AFailureIsNamedOnASecondLine) {
  Service.FailEnd = "The printer \"Desk\" did not take the page: out of paper";
  Start(MakeBook(12));
  PrintWith(Range("2", "3"));
  EXPECT_EQ(Service.Log->Docs.size(), 2u);  // the loop goes on; the first failure is told
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Printing completed\r\nThe printer \"Desk\" did not take the page: out of paper");
}

// A sheet that cannot be made is not begun: no document, nothing delivered
// blank, and the message says why.
TEST_F(Pages, APrinterTooFineForTheSheetIsToldAndNothingIsDelivered) {
  Service.DpiX = Service.DpiY = 96 * 100;  // 68,000 printer dots across
  Start(MakeBook());
  Key(Enter);
  PrintWith({Enter});
  EXPECT_TRUE(Service.Log->Docs.empty());
  EXPECT_EQ(Service.Log->StrayBlits, 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Printing completed\r\nThe pages are too large for this printer's resolution.");
}

// No memory for one sheet's picture: that document is abandoned, not
// delivered, and the next page of the range is still printed.
TEST_F(Pages, ASheetWithoutMemoryIsAbandonedAndTheNextPageIsPrinted) {
  Service.RefuseBlocks = {0};
  Start(MakeBook(12));
  PrintWith(Range("3", "4"));
  ASSERT_EQ(Service.Log->Docs.size(), 2u);
  EXPECT_TRUE(Service.Log->Docs[0].Aborted);
  EXPECT_FALSE(Service.Log->Docs[0].Ended);
  EXPECT_EQ(Service.Log->Docs[0].Blits, 0);
  EXPECT_TRUE(Service.Log->Docs[1].Ended);
  EXPECT_TRUE(IsZoomOf(Service.Log->Docs[1], *SurfaceOf(4), 3, 3));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Printing completed\r\nThere is not enough memory to print the pages.");
}

// Pages whose enlarged picture would once have been too large to make in
// memory (over 2^28 dots) print in bands of bounded size, every block exact.
TEST_F(Pages, LargePagesAtFineResolutionsPrintInBoundedBands) {
  struct Case {
    int width, height, dpi;
  } cases[] = {{1600, 1200, 1200}, {1300, 700, 2400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Service.Log = std::make_shared<TPrintLog>();
    Service.DpiX = Service.DpiY = c.dpi;
    const int f = c.dpi / 96;
    ASSERT_GT(std::int64_t{c.width} * c.height * f * f, std::int64_t{1} << 28);
    Messages.clear();
    hl::SetScreenSize(2048, 1536);
    BookSpec book = MakeBook(3);
    book.Header.BookWidth = c.width;
    book.Header.BookHeight = c.height;
    book.Header.RightMargin = c.width / 2 + 25;
    Start(book);
    Reader->Book->SetPage(1);  // a spread, not the single cover
    const TXif& surface = *Reader->Surface->View;
    // Every band's dots against the surface, on every eighth row of blocks.
    std::int64_t compared = 0;
    int mismatches = 0;
    Service.Log->OnBlit = [&](int x, int y, int w, int h, const std::uint32_t* pixels, int perRow) {
      for (int row = 0; row < h; ++row) {
        const int sy = (y + row) / f;
        if (sy % 8 != 0) continue;
        const std::uint32_t* dots = pixels + std::ptrdiff_t{row} * perRow;
        for (int dx = 0; dx < w; ++dx)
          if (dots[dx] != surface.PixelAt((x + dx) / f, sy)) ++mismatches;
        compared += w;
      }
    };
    PrintWith({Enter});
    ASSERT_EQ(Service.Log->Docs.size(), 1u);
    const TRecordedDoc& doc = Service.Log->Docs[0];
    EXPECT_TRUE(doc.Ended);
    EXPECT_TRUE(doc.Joined);
    EXPECT_EQ(doc.Width, c.width * f);
    EXPECT_EQ(doc.Height, c.height * f);
    EXPECT_LE(doc.LargestBand,
              std::max<std::int64_t>(plat::PrintTarget::BandPixels, std::int64_t{c.width} * f * f));
    EXPECT_GE(compared, std::int64_t{c.width} * f * c.height * f / 16);
    EXPECT_EQ(mismatches, 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Printing completed");
    Close();
  }
}

TEST_F(Pages, NoContextFromTheDialogIsLikeCancel) {
  Service.RefuseDC = true;
  Start(MakeBook());
  PrintWith({Enter});
  EXPECT_TRUE(Service.Log->Docs.empty());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(Pages, TheLastPageOfASpreadBookPrintsAlone) {
  Start(MakeBook(12));
  PrintWith(Range("11", "11"));
  ASSERT_EQ(Service.Log->Docs.size(), 1u);
  const TRecordedDoc& d = Service.Log->Docs[0];
  ASSERT_EQ(d.Width, 680 * 3);
  EXPECT_EQ(d.Pixels[std::size_t(MarkerY * 3 + 1) * d.Width + MarkerX * 3 + 1], MarkerColor(11));
  EXPECT_TRUE(Messages.size() == 1 && Messages[0].Text == "Printing completed");
}

}  // namespace
// Blocks as the printer asks while the page fits the sheet, smaller whole
// blocks while they fit, and the picture made smaller (its shape kept) only
// when not even a dot per pixel fits.
TEST(SheetFit, WholeBlocksFirstThenASmallerPicture) {
  const struct Case {
    int w, h, fx, fy, sheetX, sheetY;
    TSheetFit want;
  } cases[] = {
      {340, 450, 3, 3, 2480, 3508, {3, 3, 0, 0, false}},
      {680, 450, 6, 6, 4960, 7016, {6, 6, 0, 0, false}},
      {680, 450, 6, 6, 2480, 3508, {3, 3, 0, 0, true}},
      {1000, 1000, 3, 3, 2480, 3508, {2, 2, 0, 0, true}},
      {2000, 1000, 3, 3, 2480, 3508, {1, 1, 0, 0, true}},
      {4000, 4000, 3, 3, 2480, 3508, {1, 1, 2480, 2480, true}},
      {4000, 1000, 1, 1, 2480, 3508, {1, 1, 2480, 620, true}},
      {4000, 4000, 3, 3, 0, 0, {3, 3, 0, 0, false}},  // a sheet not known
      {1000, 1000, 6, 3, 2480, 3508, {2, 1, 0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.fx));
    const TSheetFit fit = FitToSheet(c.w, c.h, c.fx, c.fy, c.sheetX, c.sheetY);
    EXPECT_EQ(fit.Fx, c.want.Fx);
    EXPECT_EQ(fit.Fy, c.want.Fy);
    EXPECT_EQ(fit.ShrunkWidth, c.want.ShrunkWidth);
    EXPECT_EQ(fit.ShrunkHeight, c.want.ShrunkHeight);
    EXPECT_EQ(fit.Scaled, c.want.Scaled);
  }
}

}  // namespace printing
