// Start-up, width switching, the page's way to the screen and shutdown.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "book/loader.h"
#include "platform/common/backend.h"
#include "platform/common/seams.h"
#include "tests/common/spawn.h"
#include "tests/reader/reader_fixture.h"

namespace fixture {
namespace {

using StartUp = ReaderTest;
using Painting = ReaderTest;
using Shutdown = ReaderTest;

TEST_F(StartUp, CentresTheSpreadThenNarrowsToTheCoverKeepingTheLeftEdge) {
  Start(MakeBook());
  hl::WindowView v = View();
  // Centred as a 680-wide spread on 1024 x 768: (172, 159); then narrowed.
  EXPECT_EQ(v.rect.left, 172);
  EXPECT_EQ(v.rect.top, 159);
  EXPECT_EQ(v.rect.right - v.rect.left, 340);
  EXPECT_EQ(v.rect.bottom - v.rect.top, 450);
  EXPECT_TRUE(v.visible);
  EXPECT_EQ(v.style, plat::WS_SYSMENU);  // no caption, no border
  EXPECT_EQ(v.caption, "Fixture Book - quillet");
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(0));

  Key(plat::VK_RETURN);
  v = View();
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(v.rect.left, 172);
  EXPECT_EQ(v.rect.top, 159);
  EXPECT_EQ(v.rect.right - v.rect.left, 680);
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(1));
  EXPECT_EQ(Pixel(340 + MarkerX + 1, MarkerY + 1), MarkerColor(2));

  Key(plat::VK_UP);  // back to the cover: narrow again, same left edge
  EXPECT_EQ(WindowWidth(), 340);
  EXPECT_EQ(WindowRect().left, 172);
}

// On a desktop of several displays the primary one need not start at (0, 0):
// the window is centred on it, not on a display of its size at the origin.
TEST_F(StartUp, CentresOnThePrimaryDisplayWhereverItSits) {
  hl::SetScreenSize(1280, 1024);
  hl::SetScreenOrigin(1920, 56);
  Start(MakeBook());
  EXPECT_EQ(WindowRect().left, 1920 + 640 - 340);
  EXPECT_EQ(WindowRect().top, 56 + 512 - 225);
}

TEST_F(StartUp, ABookOfSinglePagesKeepsItsWidth) {
  BookSpec b = MakeBook();
  b.Header.BookWidth = 340;
  b.Header.RightMargin = 25;  // column 290: 580 is not less than 340
  Start(b);
  EXPECT_EQ(WindowWidth(), 340);
  EXPECT_EQ(WindowRect().left, 1024 / 2 - 340 / 2);
  Key(plat::VK_RETURN);
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(WindowWidth(), 340);
  Key(plat::VK_RETURN);
  EXPECT_EQ(Page(), 2);
  // One number, centred across the whole width.
  EXPECT_EQ(Pixel(167, 428), DigitColor(2));
  EXPECT_EQ(Pixel(172, 428), DigitColor(2));
  EXPECT_NE(Pixel(173, 428), DigitColor(2));
}

TEST_F(StartUp, RestoresTheLastPageAndIgnoresOneOutOfRange) {
  struct Case {
    const char* stored;
    int page;
    int width;
  } cases[] = {{"7", 7, 680},  {"11", 11, 680}, {"12", 0, 340}, {"99", 0, 340},
               {"-3", 0, 340}, {"abc", 0, 340}, {"", 0, 340}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", c.stored);
    Start(MakeBook());
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(WindowWidth(), c.width);
    EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(c.page));
    EXPECT_TRUE(Messages.empty());
    Close();
    hl::Reset();
    hl::SetIdleHook([this] { return Idle(); });
  }
}

TEST_F(StartUp, GreetsOnceAndStoresThatItDidBeforeShowing) {
  Start(MakeBook(), /*greeted=*/false);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Congratulations, this is your first Quillet!\r\n"
            "Move your mouse over the page to discover hidden buttons.\r\n"
            "This message will not appear again.\r\n"
            "Thank you.");
  EXPECT_EQ(Messages[0].Caption, "Congratulations!");
  EXPECT_EQ(ReadSetting("Setup", "FirstLaunch"), "True");
  Close();
  hl::Reset();
  hl::SetIdleHook([this] { return Idle(); });
  Start(MakeBook(), /*greeted=*/false);
  EXPECT_EQ(Messages.size(), 1u);  // no second greeting
}

TEST_F(StartUp, TheInformationWindowStaysAtLeastOneAndAHalfSeconds) {
  GreetingSeen();
  SetBookOverrideBytes(WriteBook(MakeBook()));
  const std::uint32_t before = hl::Now();
  Reader = std::make_unique<TQuillet>();
  Reader->Create();
  EXPECT_GE(hl::Now() - before, 1500u);
  EXPECT_FALSE(Reader->Info.Window);
  // Only the reader window is left.
  EXPECT_EQ(hl::LiveWindows().size(), 1u);
  EXPECT_EQ(Reader->BookInfoText(),
            "A. Writer, Fixture Book\r\nPublisher: Test Press\r\nEdition: 1");
}

TEST_F(StartUp, InformationTextKeepsLabelsForEmptyTexts) {
  BookSpec b = MakeBook(3);
  b.Header.Author = "";
  b.Header.Publisher = "";
  b.Header.Edition = "";
  b.Header.Title = "T";
  Start(b);
  EXPECT_EQ(Reader->BookInfoText(), ", T\r\nPublisher: \r\nEdition: ");
}

TEST_F(Painting, PageNumbersFromPageTwoOnAtTheBottomMarginsMiddle) {
  Start(MakeBook());
  // Baseline 450 - 35 / 2 = 433; digits 9 high stand on it: rows 424..432.
  auto digitAt = [this](int x, int digit) {
    return Pixel(x, 424) == DigitColor(digit) && Pixel(x, 432) == DigitColor(digit) &&
           Pixel(x, 423) != DigitColor(digit) && Pixel(x, 433) != DigitColor(digit);
  };
  auto anyDigitRow = [this]() {
    for (int x = 0; x < WindowWidth(); ++x)
      for (int d = 0; d < 10; ++d)
        if (Pixel(x, 428) == DigitColor(d)) return true;
    return false;
  };
  EXPECT_FALSE(anyDigitRow());  // the cover
  Key(plat::VK_RETURN);
  EXPECT_FALSE(anyDigitRow());  // pages 1 and 2
  Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 3);
  // A 6-wide number centred in each half: x = (340 - 6) / 2 = 167.
  EXPECT_TRUE(digitAt(167, 3));
  EXPECT_TRUE(digitAt(172, 3));
  EXPECT_FALSE(digitAt(166, 3));
  EXPECT_TRUE(digitAt(340 + 167, 4));
  EXPECT_TRUE(digitAt(340 + 172, 4));
  for (int i = 0; i < 3; ++i) Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 9);
  // 9 and 10: two digits 12 wide at (340 - 12) / 2 = 164.
  EXPECT_TRUE(digitAt(167, 9));
  EXPECT_TRUE(digitAt(340 + 164, 1));
  EXPECT_TRUE(digitAt(340 + 169, 1));
  EXPECT_TRUE(digitAt(340 + 170, 0));
  EXPECT_TRUE(digitAt(340 + 175, 0));
}

TEST_F(Painting, APageStandingAloneGetsItsNumberInTheLeftHalf) {
  BookSpec b = MakeBook();
  b.Header.FirstPairPage = 3;  // pages 0, 1 and 2 stand alone
  WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", "2");
  Start(b);
  ASSERT_EQ(Page(), 2);
  EXPECT_EQ(WindowWidth(), 340);
  EXPECT_EQ(Pixel(167, 428), DigitColor(2));
}

TEST_F(Painting, SpreadBackgroundIsMirroredASinglePageIsNot) {
  Start(MakeBook());
  // Single page (the cover): the picture tiled from the top-left corner.
  for (int x : {5, 39, 40, 299, 330})
    for (int y : {150, 200, 300}) EXPECT_EQ(Pixel(x, y), TilePixel(x % TileW, y % TileH)) << x;
  Key(plat::VK_RETURN);
  for (int y : {150, 200, 301}) {
    for (int x : {5, 40, 300, 338}) EXPECT_EQ(Pixel(x, y), TilePixel(x % TileW, y % TileH)) << x;
    // Right half: the left half mirrored, 340 + i shows 339 - i.
    for (int i : {2, 5, 39, 200, 338})
      EXPECT_EQ(Pixel(340 + i, y), TilePixel((339 - i) % TileW, y % TileH)) << i;
  }
}

TEST_F(Painting, FrameAndSpine) {
  Start(MakeBook());
  for (int y : {0, 100, 449}) {
    EXPECT_EQ(Pixel(0, y), 0u);
    EXPECT_EQ(Pixel(339, y), 0u);  // the single page's own right edge
  }
  EXPECT_EQ(Pixel(200, 0), 0u);
  EXPECT_EQ(Pixel(200, 449), 0u);
  EXPECT_NE(Pixel(169, 200), SpineColor);  // no spine on a page standing alone
  Key(plat::VK_RETURN);
  for (int y : {1, 200, 448}) {
    EXPECT_EQ(Pixel(339, y), SpineColor);
    EXPECT_EQ(Pixel(340, y), SpineColor);
    EXPECT_NE(Pixel(338, y), SpineColor);
    EXPECT_NE(Pixel(341, y), SpineColor);
    EXPECT_EQ(Pixel(679, y), 0u);
  }
}

TEST_F(Painting, NoSpineWhenTheBookAsksForNone) {
  BookSpec b = MakeBook();
  b.Header.ShowSpine = 0;
  Start(b);
  Key(plat::VK_RETURN);
  EXPECT_EQ(Pixel(339, 200), TilePixel(339 % TileW, 200 % TileH));
}

TEST_F(Painting, WhitePageInABlackFrame) {
  BookSpec b = MakeBook();
  b.Header.BackgroundImage = -1;
  Start(b);
  EXPECT_EQ(Pixel(200, 200), 0xFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(0, 200), 0u);
  EXPECT_EQ(Pixel(339, 200), 0u);
  EXPECT_EQ(Pixel(200, 449), 0u);
}

TEST_F(Painting, ABackgroundNumberNamingNoPictureIsWhite) {
  BookSpec b = MakeBook();
  b.Header.BackgroundImage = 5000;
  Start(b);
  EXPECT_EQ(Pixel(200, 200), 0xFFFFFFu);
}

TEST_F(Painting, PaintWithNothingToRepaintDoesNothing) {
  Start(MakeBook());
  Reader->Surface->View->Clear(0x00ABCDEF);  // would show if Paint drew
  Reader->Paint();
  EXPECT_NE(Pixel(200, 200), 0x00ABCDEFu);
  // A blend worked out afresh, with no control hovered and nothing
  // changed, draws nothing either.
  Reader->Recompose = true;
  Reader->Paint();
  EXPECT_EQ(Pixel(200, 200), TilePixel(200 % TileW, 200 % TileH));
  // An exposure draws all of it from the page surface.
  plat::InvalidateRect(Reader->Handle, nullptr, false);
  Reader->Paint();
  EXPECT_EQ(Pixel(200, 200), 0x00ABCDEFu);
}

TEST_F(Shutdown, F4EndsAndStoresThePage) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 3);
  Key(plat::VK_F4);
  EXPECT_TRUE(Reader->Stopped);
  Close();
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "3");
}

// A run of turns is written once, when it has stayed StorePageDelayMs; a
// page turned back to the one stored is not written again.
TEST_F(Shutdown, ThePageIsStoredOnceItHasStayedAMoment) {
  Start(MakeBook());
  const std::string key = BooksKeyFor("Fixture Book", "1");
  Key(plat::VK_RETURN);
  hl::Advance(StorePageDelayMs - 100);
  Key(plat::VK_RETURN);
  hl::Advance(StorePageDelayMs - 100);
  EXPECT_EQ(ReadSetting(key, "LastViewedPage"), "");
  hl::Advance(200);
  EXPECT_EQ(ReadSetting(key, "LastViewedPage"), "3");
  WriteSetting(key, "LastViewedPage", "sentinel");
  Key(plat::VK_UP);
  Key(plat::VK_DOWN);
  hl::Advance(StorePageDelayMs + 100);
  EXPECT_EQ(ReadSetting(key, "LastViewedPage"), "sentinel");
}

// The session's end (a signal, the display gone) stores the page at once,
// without destroying anything: the process ends next.
TEST_F(Shutdown, TheSessionsEndStoresThePageAtOnce) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  plat::detail::InputSessionEnding();
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "1");
  EXPECT_FALSE(Reader->Stopped);
  EXPECT_TRUE(plat::IsWindow(Reader->Handle));
}

TEST_F(Shutdown, SystemCloseCommandStopsTheWindow) {
  Start(MakeBook());
  plat::PostMessageA(Reader->Handle, plat::WM_SYSCOMMAND, plat::SC_MINIMIZE, 0);
  hl::Deliver();
  EXPECT_FALSE(Reader->Stopped);
  plat::PostMessageA(Reader->Handle, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  hl::Deliver();
  EXPECT_TRUE(Reader->Stopped);
}

// The whole program on the headless backend: RunReader with its own loop.
class Program : public ReaderTest {
 protected:
  std::vector<int> Script;  // keys the idle hook types, one per idle moment
  std::size_t Next = 0;
  void Arm() {
    hl::SetIdleHook([this] {
      if (TDriver::OpenMessage()) return Idle();
      if (Next < Script.size()) {
        hl::TypeKey(Script[Next++]);
        return true;
      }
      return false;  // the backend then closes the windows as the system would
    });
  }
};

TEST_F(Program, RunsUntilF4AndStoresThePage) {
  GreetingSeen();
  SetBookOverrideBytes(WriteBook(MakeBook()));
  Script = {plat::VK_RETURN, plat::VK_RETURN, plat::VK_F4};
  Arm();
  EXPECT_EQ(RunReader(), 0);
  EXPECT_EQ(RunningReader(), nullptr);
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "3");
}

TEST_F(Program, TheSystemCloseCommandEndsWithStatusZeroAndStoresThePage) {
  GreetingSeen();
  SetBookOverrideBytes(WriteBook(MakeBook()));
  Script = {plat::VK_DOWN};
  Arm();  // after the script the backend sends SC_CLOSE
  EXPECT_EQ(RunReader(), 0);
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "1");
}

TEST_F(Shutdown, AWindowDestroyedFromOutsideStoresItsPageOnce) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  // Another program asks the window to close; the default procedure
  // destroys it while it runs.
  plat::PostMessageA(Reader->Handle, plat::WM_CLOSE, 0, 0);
  hl::Deliver();
  EXPECT_TRUE(Reader->Stopped);
  const std::string key = BooksKeyFor("Fixture Book", "1");
  EXPECT_EQ(ReadSetting(key, "LastViewedPage"), "1");
  // The owner's Destroy afterwards must not store again.
  WriteSetting(key, "LastViewedPage", "sentinel");
  Close();
  EXPECT_EQ(ReadSetting(key, "LastViewedPage"), "sentinel");
}

struct BadBook {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<BadBook> BadBooks() {
  std::vector<BadBook> books;
  books.push_back({"empty file", {}});
  books.push_back({"garbage", std::vector<std::uint8_t>(2000, 0x5A)});
  BookSpec none = MakeBook(1);
  none.Pages.clear();
  books.push_back({"no pages", WriteBook(none)});
  std::vector<std::uint8_t> cut = WriteBook(MakeBook(3));
  cut.resize(cut.size() / 2);
  books.push_back({"cut in half", cut});
  return books;
}

// The widest line of a message's text, in the message font.
int WidestMessageLine(const std::string& text) {
  plat::HFONT slot = nullptr;
  SetSimpleFont(MessageSurface->DC(), slot, "Arial", 10);
  int widest = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    widest = std::max(widest, MessageSurface->TextWidth(line));
    start = end + 1;
  }
  SetSimpleFont(MessageSurface->DC(), slot, "", 0);
  return widest;
}

TEST_F(Program, AnUnusableBookShowsWhyAndEndsWithStatusOneWritingNothing) {
  for (const BadBook& bad : BadBooks()) {
    SCOPED_TRACE(bad.name);
    Messages.clear();
    SetBookOverrideBytes(bad.bytes);
    hl::SetIdleHook([this] { return Idle(); });
    EXPECT_EQ(RunReader(), BadBookExitCode);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text.rfind("This book cannot be opened:\r\n", 0), 0u) << Messages[0].Text;
    EXPECT_GT(Messages[0].Text.size(), std::string("This book cannot be opened:\r\n").size());
    // The reason is longer than a line of the window, which does not wrap.
    EXPECT_LE(WidestMessageLine(Messages[0].Text), MessageTextWidth) << Messages[0].Text;
    EXPECT_EQ(Messages[0].Caption, "Quillet");
    // No greeting, no page: the settings store was never created.
    EXPECT_FALSE(std::filesystem::exists(SettingsStorePath())) << SettingsStorePath();
    EXPECT_TRUE(std::filesystem::is_empty(Dir + "/config"));
    hl::Reset();
  }
}

// A file size limit too small for the settings store: the final write
// fails instead of the signal ending the reader.
TEST_F(Program, AFileSizeLimitFailsTheLastWriteWithoutEndingTheReader) {
  if (testspawn::ChildRole() == "limited") {  // the reader, in a fresh process
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    SetBookOverrideBytes(WriteBook(MakeBook()));
    std::_Exit(RunReader() == 0 ? 0 : 3);
  }
  // 128 + n: ended by signal n
  EXPECT_EQ(testspawn::RunFresh("limited"), 0);
}

// The page surface's memory refused at start-up: the reader says so and
// ends, instead of drawing into a surface without pixels.
TEST_F(Program, ARefusedPageSurfaceIsToldAndEndsTheProgram) {
  struct Refusal {
    ~Refusal() { plat::detail::RefuseSectionsFrom(0); }
  } refusal;
  plat::detail::RefuseSectionsFrom(std::int64_t{680} * 450 * 4);
  SetBookOverrideBytes(WriteBook(MakeBook()));
  EXPECT_EQ(RunReader(), BadBookExitCode);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, std::string(NoMemoryForBookText) +
                                  FitMessageLines(NotEnoughMemoryTo("show its pages")));
}

TEST_F(Program, NoBookAnywhereIsAnUnusableBook) {
  ClearBookOverride();  // no override, nothing bound, no book.bin, no per-user file
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunReader(), BadBookExitCode);
  // The reason on standard error is one line, without the window's break.
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("quillet: This book cannot be opened: no book: ", 0), 0u) << said;
  EXPECT_EQ(said.find('\r'), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text.rfind("This book cannot be opened:\r\n", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(Dir + "/config"));
  EXPECT_FALSE(std::filesystem::exists("book.bin"));
}

}  // namespace
}  // namespace fixture
