// Turning pages, links and their history, dragging, closing, minimising.
#include "tests/reader/reader_fixture.h"
#include "tests/reader/recording_handler.h"
#include "app/reader/open_link.h"

#include <chrono>
#include <fstream>

namespace fixture {
namespace {

using Turning = ReaderTest;
using Links = ReaderTest;
using Mouse = ReaderTest;

// Window points of the controls for a window of width w (page height 450).
plat::Point NextCorner(int w) { return {w - 10, 440}; }
plat::Point PrevCorner() { return {10, 440}; }
plat::Point CloseButton(int w) { return {w - 20, 20}; }
plat::Point MinimiseButton(int w) { return {w - 80, 20}; }
plat::Point AboutButton() { return {20, 20}; }
plat::Point BackButton() { return {10, 1 + 53 + 23 + 10}; }  // below About and Print
plat::Point EmptySpot() { return {200, 300}; }

TEST_F(Turning, EnterDownAndUpBySpreads) {
  Start(MakeBook());
  const int keys[] = {plat::VK_RETURN, plat::VK_RETURN, plat::VK_UP,   plat::VK_UP,
                      plat::VK_DOWN,   plat::VK_DOWN,   plat::VK_DOWN, plat::VK_UP};
  const int pages[] = {1, 3, 1, 0, 1, 3, 5, 3};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    Key(keys[i]);
    EXPECT_EQ(Page(), pages[i]) << i;
  }
  Key(plat::VK_LEFT);  // not used
  Key(plat::VK_RIGHT);
  Key(plat::VK_NEXT);
  Key(plat::VK_HOME);
  EXPECT_EQ(Page(), 3);
  hl::KeyDown(plat::VK_RETURN);  // a release does nothing; only presses act
  hl::Deliver();
  EXPECT_EQ(Page(), 5);
  hl::KeyUp(plat::VK_RETURN);
  hl::Deliver();
  EXPECT_EQ(Page(), 5);
}

TEST_F(Turning, CornersTurnOnThePressWithEitherButton) {
  Start(MakeBook());
  Press(NextCorner(340).x, NextCorner(340).y);
  EXPECT_EQ(Page(), 1);  // before the release
  Release(NextCorner(680).x, NextCorner(680).y);
  EXPECT_EQ(Page(), 1);
  Click(NextCorner(680).x, NextCorner(680).y, 1);  // right button
  EXPECT_EQ(Page(), 3);
  Click(PrevCorner().x, PrevCorner().y);
  EXPECT_EQ(Page(), 1);
  Click(PrevCorner().x, PrevCorner().y, 1);
  EXPECT_EQ(Page(), 0);
}

TEST_F(Turning, ADoubleClickTurnsTwice) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  const plat::Point p = Screen(NextCorner(680).x, NextCorner(680).y);
  hl::DoubleClick(p.x, p.y);
  hl::Deliver();
  EXPECT_EQ(Page(), 5);
}

TEST_F(Turning, SpaceTurnsAtMostOnceInTenSeconds) {
  hl::SetClock(100);  // a clock that has just started: the first press still turns
  Start(MakeBook());
  Key(plat::VK_SPACE);
  EXPECT_EQ(Page(), 1);
  Key(plat::VK_SPACE);
  EXPECT_EQ(Page(), 1);
  hl::AdvanceClock(9999 - (hl::Now() - Reader->SpaceBar.LastTick));
  Key(plat::VK_SPACE);
  EXPECT_EQ(Page(), 1);
  hl::AdvanceClock(1);
  Key(plat::VK_SPACE);
  EXPECT_EQ(Page(), 3);
  Key(plat::VK_RETURN);  // Enter and Down turn at every press
  Key(plat::VK_DOWN);
  EXPECT_EQ(Page(), 7);
}

TEST_F(Turning, TheEndOnTheLastSpreadStaysThere) {
  WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", "11");
  Start(MakeBook());
  ASSERT_EQ(Page(), 11);
  Key(plat::VK_RETURN);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "THE END");
  EXPECT_EQ(Messages[0].Caption, "THE END");
  EXPECT_EQ(Page(), 11);
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(11));
}

TEST_F(Turning, BuildDateBoxOnV) {
  Start(MakeBook());
  Key('V');
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Build date:\r\n  10/18/2001, 00:42:32 AM");
  EXPECT_EQ(Messages[0].Caption, "Build date");
}

TEST_F(Links, AnchorsShowTheirSpreadAndBackspaceWalksTheHistory) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 3);
  plat::Point ch5 = LinkPoint(LinkIndex("#ch5"));
  Click(ch5.x, ch5.y);
  EXPECT_EQ(Page(), 5);
  plat::Point intro = LinkPoint(LinkIndex("#intro"));  // page 8: the spread 7-8
  Click(intro.x, intro.y);
  EXPECT_EQ(Page(), 7);
  EXPECT_EQ(Reader->History, (std::vector<std::int32_t>{3, 5}));
  Key(plat::VK_BACK);
  EXPECT_EQ(Page(), 5);
  Key(plat::VK_BACK);
  EXPECT_EQ(Page(), 3);
  Key(plat::VK_BACK);  // empty history: nothing
  EXPECT_EQ(Page(), 3);
}

TEST_F(Links, BackspaceReturnsToTheIndexThatWasCurrentWhateverItsSpread) {
  Start(MakeBook());
  // Page 0 stands alone; the link to Intro (page 3) shows 3-4.
  plat::Point p = LinkPoint(LinkIndex("#Intro"));
  Click(p.x, p.y);
  EXPECT_EQ(Page(), 3);
  EXPECT_EQ(WindowWidth(), 680);
  Key(plat::VK_BACK);
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(WindowWidth(), 340);
}

TEST_F(Links, AnchorNamesAreCaseSensitive) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  for (const char* link : {"#CH5", "#nowhere"}) {
    plat::Point p = LinkPoint(LinkIndex(link));
    Click(p.x, p.y);
    EXPECT_EQ(Page(), 1) << link;
  }
  EXPECT_TRUE(Reader->History.empty());
  plat::Point lower = LinkPoint(LinkIndex("#intro")), upper = LinkPoint(LinkIndex("#Intro"));
  Click(upper.x, upper.y);
  EXPECT_EQ(Page(), 3);
  Click(lower.x, lower.y);
  EXPECT_EQ(Page(), 7);
}

TEST_F(Links, ALinkFollowsOnTheReleaseNotThePress) {
  Start(MakeBook());
  plat::Point p = LinkPoint(LinkIndex("#ch5"));
  Press(p.x, p.y);
  EXPECT_EQ(Page(), 0);
  Release(p.x, p.y);
  EXPECT_EQ(Page(), 5);
}

TEST_F(Links, TheBackButtonGoesBackToo) {
  Start(MakeBook());
  plat::Point p = LinkPoint(LinkIndex("#ch5"));
  Click(p.x, p.y);
  ASSERT_EQ(Page(), 5);
  Click(BackButton().x, BackButton().y);
  EXPECT_EQ(Page(), 0);
}

TEST_F(Links, AnOutsideLinkGoesToTheDesktopHandlerAsItIs) {
  RecordingHandler handler;
  Start(MakeBook());
  plat::Point p = LinkPoint(LinkIndex("https://example.org/a%20b?x=1&y=2"));
  Move(p.x, p.y);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Hand);
  Click(p.x, p.y);
  EXPECT_EQ(Page(), 0);
  WaitForLinkHandlers();
  EXPECT_EQ(handler.Calls(),
            (std::vector<std::vector<std::string>>{{"https://example.org/a%20b?x=1&y=2"}}));
}

// With no handler installed, or one that fails (the desktop's handler
// ends with a status other than 0 when it found no program for the link),
// a message says so and names the link.
TEST_F(Links, AnOutsideLinkThatCannotBeOpenedIsNamedInAMessage) {
  const std::string link = "https://example.org/a%20b?x=1&y=2";
  const std::string said = FitMessageLines(LinkFailedText + link);
  RecordingHandler handler;
  std::ofstream(handler.Dir() + "/xdg-open") << "#!/bin/sh\nexit 3\n";
  Start(MakeBook());
  const plat::Point p = LinkPoint(LinkIndex(link));
  Click(p.x, p.y);
  for (int i = 0; i < 200 && Messages.empty(); ++i) {  // the handler runs in real time
    usleep(10000);
    Tick();
  }
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, said);
  EXPECT_EQ(Messages[0].Caption, LinkFailedCaption);

  handler.RemoveHandler();
  Click(p.x, p.y);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[1].Text, said);
  EXPECT_EQ(Page(), 0);
  EXPECT_EQ(PendingLinkHandlers(), 0);
}

// A link of another scheme, too long, or holding a space or a control byte
// is refused with a message of its own that says why and names it (cut,
// control bytes shown as '?'); no handler is started.
TEST_F(Links, AnOutsideLinkTheRuleRefusesIsToldAndNothingStarts) {
  const std::string megabyte = "https://example.org/" + std::string(1 << 20, 'a');
  const struct Case {
    std::string link, why;
  } cases[] = {
      {"file:///etc/passwd", "http, https or mailto"},
      {"javascript:alert(1)", "http, https or mailto"},
      {"../../etc/passwd", "http, https or mailto"},
      {"/bin/sh", "http, https or mailto"},
      {"   ", "http, https or mailto"},
      {"-e", "http, https or mailto"},
      {"https://", "http, https or mailto"},
      {megabyte, "longer than 4096 bytes"},
      {"https://example.org/a b", "a space or a control character"},
      {std::string("https://example.org/\0x", 22), "a space or a control character"},
      {"https://example.org/\r\nx", "a space or a control character"},
  };
  RecordingHandler handler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.substr(0, 40));
    BookSpec book = MakeBook();
    const int outside = LinkIndex("https://example.org/a%20b?x=1&y=2");
    for (StyleSpec& style : book.Styles)
      if (style.Link == LinkTargets()[static_cast<std::size_t>(outside)]) style.Link = c.link;
    Close();
    Messages.clear();
    Start(book);
    const plat::Point p = LinkPoint(outside);
    const auto start = std::chrono::steady_clock::now();
    Click(p.x, p.y);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_EQ(Messages.size(), 1u);
    const std::string refusal = LinkRefusal(c.link);
    EXPECT_EQ(Messages[0].Text, FitMessageLines(refusal));
    EXPECT_EQ(refusal.rfind("This link is not opened, as it ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(ShownLink(c.link)), std::string::npos);
    EXPECT_LT(refusal.size(), 500u);
    EXPECT_EQ(Messages[0].Text.find('\0'), std::string::npos);
    EXPECT_EQ(PendingLinkHandlers(), 0);
    EXPECT_EQ(Page(), 0);
  }
  WaitForLinkHandlers();
  EXPECT_TRUE(handler.Calls().empty());
}

TEST_F(Mouse, DraggingByThePageMovesTheWindowButNotByALinkedWord) {
  Start(MakeBook());
  const plat::Rect before = WindowRect();
  Press(EmptySpot().x, EmptySpot().y);
  const plat::Point at = Screen(EmptySpot().x, EmptySpot().y);
  hl::MovePointer(at.x + 30, at.y + 20);
  hl::Deliver();
  hl::MovePointer(at.x + 50, at.y - 40);
  hl::Deliver();
  plat::Rect after = WindowRect();
  EXPECT_EQ(after.left, before.left + 50);
  EXPECT_EQ(after.top, before.top - 40);
  Release(EmptySpot().x, EmptySpot().y);
  EXPECT_FALSE(Reader->Pointer.Dragging);
  hl::MovePointer(at.x + 90, at.y + 90);  // released: the window stays
  hl::Deliver();
  EXPECT_EQ(WindowRect().left, after.left);

  // Pressing on a linked word starts no drag.
  const plat::Point link = LinkPoint(LinkIndex("#nowhere"));
  Press(link.x, link.y);
  EXPECT_FALSE(Reader->Pointer.Dragging);
  const plat::Point s = Screen(link.x, link.y);
  hl::MovePointer(s.x + 40, s.y + 40);
  hl::Deliver();
  EXPECT_EQ(WindowRect().left, after.left);
  EXPECT_EQ(WindowRect().top, after.top);
}

// What the reader tells a desktop that moves windows itself (Wayland) is
// what a press does here: a drag exactly where its own drag would begin.
TEST_F(Mouse, TheDragTestSaysWhereAPressStartsTheReadersOwnDrag) {
  Start(MakeBook());
  const int w = WindowRect().right - WindowRect().left;
  const struct {
    const char* what;
    plat::Point at;
    bool drags;
  } cases[] = {
      {"empty spot", EmptySpot(), true}, {"next corner", NextCorner(w), false},
      {"close", CloseButton(w), false},  {"minimise", MinimiseButton(w), false},
      {"about", AboutButton(), false},   {"back", BackButton(), false},
      {"slider", {w - 10, 200}, false},  {"link", LinkPoint(LinkIndex("#nowhere")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const plat::HWND handle = Reader->Handle;
    EXPECT_EQ(hl::DesktopWouldDrag(handle, c.at.x, c.at.y), c.drags);
    if (c.drags) {
      Press(c.at.x, c.at.y);
      EXPECT_TRUE(Reader->Pointer.Dragging);
      Release(c.at.x, c.at.y);
    }
  }
  const plat::HWND handle = Reader->Handle;
  Close();
  EXPECT_FALSE(
      hl::DesktopWouldDrag(handle, EmptySpot().x, EmptySpot().y));  // the test went with the reader
}

TEST_F(Mouse, ADragThatEndsOverALinkStillEnds) {
  BookSpec b = MakeBook();
  b.Pages[0].Lines.pop_back();  // the cover has no links
  Start(b);
  const plat::Point spot = LinkPoint(LinkIndex("#CH5"));  // leads nowhere
  Press(spot.x, spot.y);  // nothing there on the cover: a drag begins
  ASSERT_TRUE(Reader->Pointer.Dragging);
  Key(plat::VK_RETURN);  // page 1 has a link under the pointer now
  ASSERT_EQ(Page(), 1);
  hl::ReleaseButton(0);
  hl::Deliver();
  EXPECT_FALSE(Reader->Pointer.Dragging);
  EXPECT_EQ(plat::GetCapture(), nullptr);
  const plat::Rect after = WindowRect();
  hl::MovePointer(after.left + 5, after.top + 300);
  hl::Deliver();
  EXPECT_EQ(WindowRect().left, after.left);
  EXPECT_EQ(WindowRect().top, after.top);
}

// The slider holds the mouse while it is dragged; any release ends the drag
// and gives the mouse back, also one over a link (which is then followed).
TEST_F(Mouse, ASliderDragReleasedOverALinkEndsAndGivesTheMouseBack) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  ASSERT_EQ(Page(), 1);
  Press(670, 100);  // page 1 of 12 on the slider
  ASSERT_TRUE(Reader->Pointer.SliderDragging);
  EXPECT_EQ(plat::GetCapture(), Reader->Handle);
  const plat::Point link = LinkPoint(LinkIndex("#ch5"));
  Release(link.x, link.y);
  EXPECT_FALSE(Reader->Pointer.SliderDragging);
  EXPECT_EQ(plat::GetCapture(), nullptr);
  EXPECT_EQ(Page(), 5);
  Move(670, 300);  // no button held: the pages stay
  EXPECT_EQ(Page(), 5);
}

// Activation moving away ends a window drag or a slider drag, and the
// capture goes with it.
TEST_F(Mouse, ActivationEndsADragAndReleasesTheCapture) {
  Start(MakeBook());
  Key(plat::VK_RETURN);
  for (const plat::Point at : {EmptySpot(), plat::Point{670, 100}}) {
    plat::SetActiveWindow(Reader->Handle);
    Press(at.x, at.y);
    ASSERT_TRUE(Reader->Pointer.Dragging || Reader->Pointer.SliderDragging);
    ASSERT_EQ(plat::GetCapture(), Reader->Handle);
    plat::SetActiveWindow(nullptr);
    EXPECT_FALSE(Reader->Pointer.Dragging);
    EXPECT_FALSE(Reader->Pointer.SliderDragging);
    EXPECT_EQ(plat::GetCapture(), nullptr);
    hl::ReleaseButton(0);
    hl::Deliver();
  }
}

TEST_F(Mouse, CloseOnlyOnAReleaseOverTheButton) {
  Start(MakeBook());
  Press(CloseButton(340).x, CloseButton(340).y);
  EXPECT_FALSE(Reader->Stopped);
  Release(EmptySpot().x, EmptySpot().y);
  EXPECT_FALSE(Reader->Stopped);
  Press(CloseButton(340).x, CloseButton(340).y);
  Release(CloseButton(340).x, CloseButton(340).y);
  EXPECT_TRUE(Reader->Stopped);
  EXPECT_EQ(Reader->Fade.Level, 0);
}

TEST_F(Mouse, EscapeAndTheMinimiseButtonMinimiseAndHideTheControls) {
  Start(MakeBook());
  Move(AboutButton().x, AboutButton().y);
  Tick(15);
  ASSERT_NE(Reader->Fade.Step, FadeIdle);
  ASSERT_GT(Reader->Fade.Level, 0);
  Key(plat::VK_ESCAPE);
  EXPECT_TRUE(View().minimized);
  EXPECT_EQ(Reader->Fade.Step, FadeIdle);
  EXPECT_EQ(Reader->Fade.Level, 0);

  plat::ShowWindow(Reader->Handle, plat::SW_RESTORE);
  hl::Deliver();
  ASSERT_FALSE(View().minimized);
  Move(MinimiseButton(340).x, MinimiseButton(340).y);
  Tick(5);
  Click(MinimiseButton(340).x, MinimiseButton(340).y);
  EXPECT_TRUE(View().minimized);
  EXPECT_EQ(Reader->Fade.Step, FadeIdle);
  EXPECT_FALSE(Reader->Stopped);
}

TEST_F(Mouse, AboutOnPageFiveShowsTheCoverNarrowedThenPageFiveAgain) {
  WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", "5");
  Start(MakeBook());
  ASSERT_EQ(WindowWidth(), 680);
  Click(AboutButton().x, AboutButton().y);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "A. Writer, Fixture Book\r\nPublisher: Test Press\r\nEdition: 1");
  EXPECT_EQ(Messages[0].Caption, "Quillet - About");
  EXPECT_EQ(Messages[0].Page, 0);
  EXPECT_EQ(Messages[0].Width, 340);
  EXPECT_EQ(Page(), 5);
  EXPECT_EQ(WindowWidth(), 680);
  EXPECT_EQ(Pixel(MarkerX + 1, MarkerY + 1), MarkerColor(5));
}

TEST_F(Mouse, HideAboutOneDoesNothingOtherValuesOpenTheBox) {
  for (int hide : {1, 0, 2}) {
    SCOPED_TRACE(hide);
    Messages.clear();
    BookSpec b = MakeBook();
    b.Header.HideAbout = hide;
    Start(b);
    Move(AboutButton().x, AboutButton().y);
    EXPECT_EQ(Reader->Fade.HoverControl, 1);  // the button still shows
    Click(AboutButton().x, AboutButton().y);
    EXPECT_EQ(Messages.size(), hide == 1 ? 0u : 1u);
    EXPECT_EQ(Page(), 0);
    Close();
    hl::Reset();
    hl::SetIdleHook([this] { return Idle(); });
  }
}

TEST_F(Mouse, ThePrintButtonExistsOnlyWhenTheBookAllowsPrinting) {
  BookSpec b = MakeBook();
  b.Header.ShowPrint = 0;
  Start(b);
  // The back button sits right below About: y 54 .. 76.
  EXPECT_EQ(Reader->HitMap.ControlAt(10, 60), 1);
  EXPECT_EQ(Reader->HitMap.GroupAt(10, 60), 4);
  EXPECT_EQ(Reader->HitMap.ControlAt(10, 80), 0);
  Close();
  hl::Reset();
  Start(MakeBook());
  EXPECT_EQ(Reader->HitMap.GroupAt(10, 60), 2);  // print
  EXPECT_EQ(Reader->HitMap.GroupAt(10, 80), 4);  // back
  Click(10, 60);                                 // printing: nothing happens yet, nothing breaks
  EXPECT_FALSE(Reader->Stopped);
}

}  // namespace
}  // namespace fixture
