// Books with odd but loadable headers and contents: whatever the numbers,
// the reader starts, answers keys, mouse and timer, and shuts down without
// touching memory outside its images (run these under the sanitizers).
#include <climits>
#include <functional>

#include "book/loader.h"
#include "layout/anchors.h"
#include "styles/styles.h"
#include "tests/reader/reader_fixture.h"

namespace fixture {
namespace {

// One named edit to the fixture book. The name appears in the trace of a failing check, since a
// single test runs every case.
struct OddBook {
  const char* name;
  std::function<void(BookSpec&)> change;
};

std::vector<OddBook> OddBooks() {
  return {
      {"1 x 1",
       [](BookSpec& b) {
         b.Header.BookWidth = 1, b.Header.BookHeight = 1;
         b.Header.LeftMargin = b.Header.RightMargin = b.Header.TopMargin = b.Header.BottomMargin =
             0;
       }},
      {"two pages of width 1",
       [](BookSpec& b) {
         b.Header.BookWidth = 3, b.Header.BookHeight = 2;
         b.Header.LeftMargin = 0, b.Header.RightMargin = 2, b.Header.TopMargin = 0;
         b.Header.BottomMargin = 0;
       }},
      {"smaller than the controls",
       [](BookSpec& b) {
         b.Header.BookWidth = 200, b.Header.BookHeight = 100;
         b.Header.LeftMargin = 5, b.Header.RightMargin = 110, b.Header.TopMargin = 5;
         b.Header.BottomMargin = 5;
       }},
      {"bottom margin the whole page", [](BookSpec& b) { b.Header.BottomMargin = 450; }},
      {"top margin the whole page", [](BookSpec& b) { b.Header.TopMargin = 450; }},
      {"bottom margin 0", [](BookSpec& b) { b.Header.BottomMargin = 0; }},
      {"margins at the int limits",
       [](BookSpec& b) {
         b.Header.LeftMargin = INT_MIN, b.Header.RightMargin = INT_MAX;
         b.Header.TopMargin = INT_MIN, b.Header.BottomMargin = INT_MAX;
       }},
      {"margins at the other int limits",
       [](BookSpec& b) {
         b.Header.LeftMargin = INT_MAX, b.Header.RightMargin = INT_MIN;
         b.Header.TopMargin = INT_MAX, b.Header.BottomMargin = INT_MIN;
       }},
      {"a column wider than the page",
       [](BookSpec& b) { b.Header.LeftMargin = -300, b.Header.RightMargin = -300; }},
      {"first pair page negative", [](BookSpec& b) { b.Header.FirstPairPage = -5; }},
      {"first pair page INT_MIN", [](BookSpec& b) { b.Header.FirstPairPage = INT_MIN; }},
      {"first pair page INT_MAX", [](BookSpec& b) { b.Header.FirstPairPage = INT_MAX; }},
      {"first digit image -1", [](BookSpec& b) { b.Header.FirstDigitImage = -1; }},
      {"first digit image 0", [](BookSpec& b) { b.Header.FirstDigitImage = 0; }},
      {"first digit image beyond the pictures",
       [](BookSpec& b) { b.Header.FirstDigitImage = 70000; }},
      {"background a 1 x 1 picture", [](BookSpec& b) { b.Header.BackgroundImage = 0; }},
      {"background -7", [](BookSpec& b) { b.Header.BackgroundImage = -7; }},
      {"background INT_MAX", [](BookSpec& b) { b.Header.BackgroundImage = INT_MAX; }},
      {"hide about INT_MIN", [](BookSpec& b) { b.Header.HideAbout = INT_MIN; }},
      {"anchors to extreme pages",
       [](BookSpec& b) {
         b.Anchors = {{"ch5", INT_MIN}, {"intro", INT_MAX}, {"Intro", -1}};
       }},
      {"no anchors", [](BookSpec& b) { b.Anchors.clear(); }},
      {"one page", [](BookSpec& b) { b.Pages.resize(1); }},
      {"page references beyond the anchor table",
       [](BookSpec& b) {
         for (PageSpec& p : b.Pages) {
           LineSpec refs;
           refs.LeftIndent = 100;
           refs.Items = {{99, 4}, {65535, 4}, {0, 4}};
           p.Lines.push_back(refs);
         }
       }},
      {"items with styles and codes beyond the tables",
       [](BookSpec& b) {
         for (PageSpec& p : b.Pages) {
           LineSpec odd;
           odd.Items = {{65535, 2}, {65535, 1}, {7, 60000}, {65535, 65535}, {0, 1}};
           p.Lines.push_back(odd);
         }
       }},
      {"an empty page", [](BookSpec& b) { b.Pages[1].Lines.clear(); }},
      {"spine with every colour bit",
       [](BookSpec& b) { b.Header.ShowSpine = 255, b.Header.SpineColor = 0xFFFFFFFF; }},
  };
}

using OddBooksTest = ReaderTest;

TEST_F(OddBooksTest, StartAnswerInputAndShutDown) {
  for (const OddBook& odd : OddBooks()) {
    SCOPED_TRACE(odd.name);
    BookSpec b = MakeBook();
    odd.change(b);
    GreetingSeen();
    SetBookOverrideBytes(WriteBook(b));
    Reader = std::make_unique<TQuillet>();
    Reader->Create();
    if (!Reader->BookUsable()) {
      // Refused by the loader's checks: also fine, as long as it says why.
      EXPECT_FALSE(Reader->Unusable.empty());
    } else {
      Reader->Show();
      hl::Deliver();
      const int w = WindowWidth(), h = WindowRect().bottom - WindowRect().top;
      for (int key : {plat::VK_RETURN, plat::VK_RETURN, plat::VK_DOWN, plat::VK_UP, plat::VK_BACK,
                      plat::VK_SPACE, int('V'), plat::VK_RETURN})
        Key(key);
      for (int y = -20; y < h + 20; y += 37)
        for (int x = -20; x < w + 20; x += 41) Move(x, y);
      Tick(5);
      // Press and release on every control and on the page, and over links.
      const plat::Point points[] = {{1, 1},      {10, 60},       {10, 80},       {w - 2, 2},
                                    {w - 60, 5}, {w - 5, h / 2}, {w - 5, h - 5}, {5, h - 5},
                                    {130, 50},   {130, 65},      {w / 2, h / 2}, {200, 52}};
      for (const plat::Point& p : points) {
        if (Reader->Stopped) break;
        Click(p.x, p.y);
        Tick(3);
        if (View().minimized) {
          plat::ShowWindow(Reader->Handle, plat::SW_RESTORE);
          hl::Deliver();
        }
      }
      Press(w - 5, h - 5);
      Tick(30);
      Release(w - 5, h - 5);
      Tick(140);
    }
    Close();
    hl::Reset();
    hl::SetIdleHook([this] { return Idle(); });
  }
}

// What the format allows opens: 65,536 style records (style numbers are
// 16-bit), more anchors than 16 bits count, the last one followed by name,
// and margins outside the page (the drawing clips them).
TEST_F(OddBooksTest, BooksAtTheFormatsLimitsOpenAndDraw) {
  {
    SCOPED_TRACE("65,536 styles");
    BookSpec b = MakeBook();
    for (int i = static_cast<int>(b.Styles.size()); i < 65536; ++i)
      b.Styles.push_back(StyleSpec::TextStyle("Face", 8 + i));  // each one distinct
    Start(b);
    EXPECT_EQ(Reader->Book->Tables.Styles.Count(), 65536);
    EXPECT_EQ(Reader->Surface->View->PixelAt(MarkerX + 1, MarkerY + 1), MarkerColor(0));
    Close();
  }
  {
    SCOPED_TRACE("70,000 anchors");
    BookSpec b = MakeBook();
    b.Anchors.clear();
    for (int i = 0; i < 69999; ++i) b.Anchors.push_back({"x" + std::to_string(i), 1});
    b.Anchors.push_back({"ch5", 5});  // the link "#ch5" finds only the last one
    Start(b);
    EXPECT_EQ(Reader->Book->Tables.Anchors.size(), 70000u);
    Key(plat::VK_RETURN);
    const plat::Point ch5 = LinkPoint(LinkIndex("#ch5"));
    Click(ch5.x, ch5.y);
    EXPECT_EQ(Page(), 5);
    Close();
  }
  struct Margins {
    const char* what;
    int left, top;
    bool marker;  // the first line shows
  } margins[] = {{"negative", -20, -10, true}, {"a top margin below the page", 25, 600, false}};
  for (const Margins& m : margins) {
    SCOPED_TRACE(m.what);
    BookSpec b = MakeBook();
    b.Header.LeftMargin = m.left;
    b.Header.TopMargin = m.top;
    Start(b);
    Reader->Book->SetPage(0);
    const TXif& page = *Reader->Surface->View;
    const int x = m.left + 100 + 1, y = m.top + 10;  // inside the marker line's picture
    if (m.marker)
      EXPECT_EQ(page.PixelAt(x, y), MarkerColor(0));
    else
      EXPECT_EQ(page.PixelAt(MarkerX + 1, MarkerY + 1),
                TilePixel((MarkerX + 1) % TileW, MarkerY + 1));
    Close();
  }
}

// Neither side is extreme alone, but 16384 x 16384 is 268,435,456 pixels, or 1 GiB at 4 bytes
// each. The refusal must name the size and come before anything is written to the settings.
TEST_F(OddBooksTest, APageAreaBeyondTheReadersLimitIsRefused) {
  BookSpec b = MakeBook(2);
  b.Header.BookWidth = 16384;
  b.Header.BookHeight = 16384;
  SetBookOverrideBytes(WriteBook(b));
  hl::SetIdleHook([this] { return Idle(); });
  EXPECT_EQ(RunReader(), BadBookExitCode);
  // Exactly one message: the refusal, without the first-launch greeting.
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].Text.find("16384 x 16384"), std::string::npos) << Messages[0].Text;
  EXPECT_TRUE(std::filesystem::is_empty(Dir + "/config"));
}

}  // namespace
}  // namespace fixture
