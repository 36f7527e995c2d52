// Books with odd but loadable headers and contents: whatever the numbers,
// the reader starts, answers keys, mouse and timer, and shuts down without
// touching memory outside its images (run these under the sanitizers).
#include <climits>
#include <functional>

#include "book/loader.h"
#include "tests/reader/reader_fixture.h"

namespace fixture {
namespace {

struct OddBook {
  const char* name;
  std::function<void(BookSpec&)> change;
};

std::vector<OddBook> OddBooks() {
  return {
      {"1 x 1", [](BookSpec& b) {
         b.Header.BookWidth = 1, b.Header.BookHeight = 1;
         b.Header.LeftMargin = b.Header.RightMargin = b.Header.TopMargin = b.Header.BottomMargin = 0;
       }},
      {"two pages of width 1", [](BookSpec& b) {
         b.Header.BookWidth = 3, b.Header.BookHeight = 2;
         b.Header.LeftMargin = 0, b.Header.RightMargin = 2, b.Header.TopMargin = 0;
         b.Header.BottomMargin = 0;
       }},
      {"smaller than the controls", [](BookSpec& b) {
         b.Header.BookWidth = 200, b.Header.BookHeight = 100;
         b.Header.LeftMargin = 5, b.Header.RightMargin = 110, b.Header.TopMargin = 5;
         b.Header.BottomMargin = 5;
       }},
      {"bottom margin the whole page", [](BookSpec& b) { b.Header.BottomMargin = 450; }},
      {"top margin the whole page", [](BookSpec& b) { b.Header.TopMargin = 450; }},
      {"bottom margin 0", [](BookSpec& b) { b.Header.BottomMargin = 0; }},
      {"first pair page negative", [](BookSpec& b) { b.Header.FirstPairPage = -5; }},
      {"first pair page INT_MIN", [](BookSpec& b) { b.Header.FirstPairPage = INT_MIN; }},
      {"first pair page INT_MAX", [](BookSpec& b) { b.Header.FirstPairPage = INT_MAX; }},
      {"first digit image -1", [](BookSpec& b) { b.Header.FirstDigitImage = -1; }},
      {"first digit image 0", [](BookSpec& b) { b.Header.FirstDigitImage = 0; }},
      {"first digit image beyond the pictures", [](BookSpec& b) { b.Header.FirstDigitImage = 70000; }},
      {"background a 1 x 1 picture", [](BookSpec& b) { b.Header.BackgroundImage = 0; }},
      {"background -7", [](BookSpec& b) { b.Header.BackgroundImage = -7; }},
      {"background INT_MAX", [](BookSpec& b) { b.Header.BackgroundImage = INT_MAX; }},
      {"hide about INT_MIN", [](BookSpec& b) { b.Header.HideAbout = INT_MIN; }},
      {"anchors to extreme pages", [](BookSpec& b) {
         b.Anchors = {{"ch5", INT_MIN}, {"intro", INT_MAX}, {"Intro", -1}};
       }},
      {"no anchors", [](BookSpec& b) { b.Anchors.clear(); }},
      {"one page", [](BookSpec& b) { b.Pages.resize(1); }},
      {"page references beyond the anchor table", [](BookSpec& b) {
         for (PageSpec& p : b.Pages) {
           LineSpec refs;
           refs.LeftIndent = 100;
           refs.Items = {{99, 4}, {65535, 4}, {0, 4}};
           p.Lines.push_back(refs);
         }
       }},
      {"items with styles and codes beyond the tables", [](BookSpec& b) {
         for (PageSpec& p : b.Pages) {
           LineSpec odd;
           odd.Items = {{65535, 2}, {65535, 1}, {7, 60000}, {65535, 65535}, {0, 1}};
           p.Lines.push_back(odd);
         }
       }},
      {"an empty page", [](BookSpec& b) { b.Pages[1].Lines.clear(); }},
      {"spine with every colour bit", [](BookSpec& b) {
         b.Header.ShowSpine = 255, b.Header.SpineColor = 0xFFFFFFFF;
       }},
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
      for (int key : {plat::VK_RETURN, plat::VK_RETURN, plat::VK_DOWN, plat::VK_UP,
                      plat::VK_BACK, plat::VK_SPACE, int('V'), plat::VK_RETURN})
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

TEST_F(OddBooksTest, APageAreaBeyondTheReadersLimitIsRefused) {
  BookSpec b = MakeBook(2);
  b.Header.BookWidth = 16384;
  b.Header.BookHeight = 16384;
  SetBookOverrideBytes(WriteBook(b));
  hl::SetIdleHook([this] { return Idle(); });
  EXPECT_EQ(RunReader(), BadBookExitCode);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].Text.find("16384 x 16384"), std::string::npos) << Messages[0].Text;
  EXPECT_TRUE(std::filesystem::is_empty(Dir + "/config"));
}

}  // namespace
}  // namespace fixture
