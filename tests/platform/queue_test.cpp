// The shared message queue and the system's part of message handling, seen
// through raw window procedures on the headless backend.
#include <gtest/gtest.h>

#include "platform/api.h"
#include "platform/headless/control.h"
#include "tests/platform/recorder.h"

using namespace plat;
namespace hl = plat::headless;

namespace {

// Checks the order, timing and content of messages as a window procedure or a message loop sees
// them. There are two ways to watch: Drain takes messages from the queue without dispatching them,
// while hl::Deliver and hl::Advance run them through the recording procedure, whose Log the tests
// then read. Most tests first empty the queue or the log, because creating a window already causes
// activation and a paint. The clock is virtual and moves when a test advances it or when a poll
// finds nothing, so the exact tick counts can be relied on.
class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    Log().clear();
    RegisterRecordingClass();
  }
  void TearDown() override { hl::Reset(); }

  // Takes every waiting message without dispatching it.
  static std::vector<Message> Drain(HWND filter = nullptr) {
    std::vector<Message> out;
    Message m;
    // The cap of 1000 ends the loop if some message keeps coming back.
    while (out.size() < 1000 && PeekMessageA(&m, filter, 0, 0, PM_REMOVE)) {
      out.push_back(m);
      // Paint stays due until the window is validated, and nothing is dispatched here, so without
      // this the loop would take the same WM_PAINT up to the cap.
      if (m.message == WM_PAINT) ValidatePaint(m.hwnd);
    }
    return out;
  }
  static void ValidatePaint(HWND w) {
    BeginPaint(w);
    EndPaint(w);
  }
  static std::vector<std::uint32_t> Numbers(const std::vector<Message>& ms) {
    std::vector<std::uint32_t> out;
    for (const Message& m : ms) out.push_back(m.message);
    return out;
  }
};

TEST_F(Queue, PostedMessagesComeInOrderAndPaintOnlyWhenNothingElseWaits) {
  HWND w = MakeWindow(10, 10, 100, 80);
  Drain();  // activation and the first paint
  // Invalidated before anything is posted, yet the paint must come out last.
  InvalidateRect(w, nullptr, false);
  PostMessageA(w, WM_USER + 5, 1, 0);
  PostMessageA(w, WM_USER + 6, 2, 0);
  PostMessageA(nullptr, WM_USER + 7, 3, 0);  // a thread message
  auto got = Numbers(Drain());
  EXPECT_EQ(got, (std::vector<std::uint32_t>{WM_USER + 5, WM_USER + 6, WM_USER + 7, WM_PAINT}));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, false));
}

TEST_F(Queue, PaintStaysDueUntilValidatedAndUnionsRegions) {
  HWND w = MakeWindow(0, 0, 100, 80);
  Drain();
  Rect a{10, 10, 20, 20}, b{50, 5, 60, 30};
  InvalidateRect(w, &a, false);
  InvalidateRect(w, &b, false);
  Rect r;
  // The region is one rectangle around both: the left and bottom edges come from different inputs,
  // giving (10, 5) to (60, 30).
  ASSERT_TRUE(GetUpdateRect(w, &r, false));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 30);
  Message m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // not validated: due again
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessageA(&m);  // the default procedure validates
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, HiddenWindowsAreNotPaintedUntilShown) {
  HWND w = MakeWindow(0, 0, 50, 50, false);
  InvalidateRect(w, nullptr, false);
  // The invalid area yields no message while the window is hidden.
  EXPECT_TRUE(Drain().empty());
  ShowWindow(w, SW_SHOW);
  Message m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
}

TEST_F(Queue, TimersCoalesceToOnePendingMessage) {
  HWND w = MakeWindow(0, 0, 50, 50);
  Drain();
  const std::uint32_t t0 = GetTickCount();
  SetTimer(w, 1, 50, nullptr);
  Message m;
  hl::AdvanceClock(49);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // an empty poll: now t0 + 50
  ASSERT_EQ(GetTickCount(), t0 + 50);
  hl::AdvanceClock(450);  // t0 + 500: ten periods passed
  // The missed periods are not made up for: one WM_TIMER stands for all ten.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // one message only; now t0 + 501
  // The next period starts when the message is taken: due at t0 + 550.
  hl::AdvanceClock(48);
  // The clock stands at 501 + 48 = 549, so this poll finds nothing and moves it to 550, where the
  // next poll finds the timer due.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
}

TEST_F(Queue, AdvanceDeliversEveryTickAndKillTimerStopsThem) {
  HWND w = MakeWindow(0, 0, 50, 50);
  hl::Deliver();
  SetTimer(w, 7, 50, nullptr);
  Log().clear();
  // Unlike AdvanceClock, which jumps, this delivers each tick on the way: 500 / 50 makes ten.
  hl::Advance(500);
  EXPECT_EQ(NumbersOf(w), std::vector<std::uint32_t>(10, WM_TIMER));
  EXPECT_TRUE(KillTimer(w, 7));
  Log().clear();
  hl::Advance(500);
  EXPECT_TRUE(Log().empty());
}

TEST_F(Queue, AHeldTimerWakesNobodyAndTicksOnInItsOldPhase) {
  HWND w = MakeWindow(0, 0, 50, 50);
  hl::Deliver();
  const std::uint32_t start = GetTickCount();
  SetTimer(w, 7, 50, nullptr);
  // Holding silences the timer but keeps its schedule, while killing it would lose the phase.
  EXPECT_TRUE(HoldTimer(w, 7));
  Log().clear();
  hl::Advance(130);  // ticks due at 50 and 100 are not delivered
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(ReleaseTimer(w, 7));
  // 130 + 19 is 149, one millisecond short of the third tick. Had the period restarted on release,
  // the tick would be due at 180.
  hl::Advance(19);  // the next one is due at 150, as if it had run on
  EXPECT_TRUE(Log().empty());
  hl::Advance(1);
  EXPECT_EQ(NumbersOf(w), std::vector<std::uint32_t>(1, WM_TIMER));
  EXPECT_EQ(GetTickCount() - start, 150u);
  // No timer has the id 8, and both calls report that.
  EXPECT_FALSE(HoldTimer(w, 8));
  EXPECT_FALSE(ReleaseTimer(w, 8));
}

TEST_F(Queue, TimersComeAfterPostedMessagesAndPaint) {
  HWND w = MakeWindow(0, 0, 50, 50);
  Drain();
  SetTimer(w, 1, 50, nullptr);
  // Makes the timer due before the other two messages exist, so the result shows priority and not
  // order of arrival.
  hl::AdvanceClock(50);
  InvalidateRect(w, nullptr, false);
  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_EQ(Numbers(Drain()), (std::vector<std::uint32_t>{WM_USER, WM_PAINT, WM_TIMER}));
}

TEST_F(Queue, PeekWithWindowFilterTakesOnlyThatWindowsMessages) {
  HWND a = MakeWindow(0, 0, 50, 50), b = MakeWindow(100, 0, 50, 50);
  Drain();
  PostMessageA(a, WM_USER + 1, 0, 0);
  PostMessageA(b, WM_USER + 2, 0, 0);
  PostMessageA(a, WM_USER + 3, 0, 0);
  Message m;
  // Peeking with PM_NOREMOVE leaves the message in place, so the drain below still finds it.
  ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  EXPECT_EQ(Numbers(Drain(b)), (std::vector<std::uint32_t>{WM_USER + 2}));
  EXPECT_EQ(Numbers(Drain(a)), (std::vector<std::uint32_t>{WM_USER + 1, WM_USER + 3}));
}

TEST_F(Queue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND w = MakeWindow(0, 0, 50, 50);
  Drain();
  // Quit is kept back until posted messages are gone, even those posted after it. Its exit code
  // arrives in wParam.
  PostQuitMessage(3);
  PostMessageA(w, WM_USER, 0, 0);
  Message m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // A window filter never takes the quit message.
  PostQuitMessage(0);
  EXPECT_FALSE(PeekMessageA(&m, w, 0, 0, PM_REMOVE));
}

TEST_F(Queue, EmptyPollMovesVirtualTimeOnByOneMillisecond) {
  HWND w = MakeWindow(0, 0, 50, 50);
  Drain();
  const std::uint32_t start = GetTickCount();
  int polls = 0;
  // Each empty poll adds a millisecond, so a loop that waits by polling the clock comes to an end.
  while (GetTickCount() < start + 1500) {
    Message m;
    if (!PeekMessageA(&m, w, 0, 0, PM_REMOVE)) ++polls;
  }
  EXPECT_EQ(polls, 1500);
  EXPECT_EQ(GetTickCount(), start + 1500);
}

TEST_F(Queue, TranslateQueuesCharactersForTypingKeysOnly) {
  HWND w = MakeWindow(0, 0, 50, 50);
  hl::Deliver();
  struct Case {
    std::vector<int> held;
    int key;
    int ch;  // 0: no WM_CHAR
  } cases[] = {
      {{}, 'A', 'a'},      {{VK_SHIFT}, 'A', 'A'}, {{VK_CONTROL}, 'C', 3}, {{}, '7', '7'},
      {{}, VK_SPACE, ' '}, {{}, VK_RETURN, 13},    {{}, VK_ESCAPE, 27},    {{}, VK_BACK, 8},
      {{}, VK_F4, 0},      {{}, VK_LEFT, 0},       {{}, VK_SHIFT, 0},
  };
  for (const Case& c : cases) {
    for (int k : c.held) hl::KeyDown(k);
    Drain();
    hl::KeyDown(c.key);
    Message m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    ASSERT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.key));
    TranslateMessage(&m);
    Message next;
    const bool more = PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE);
    if (c.ch) {
      ASSERT_TRUE(more) << c.key;
      EXPECT_EQ(next.message, WM_CHAR);
      EXPECT_EQ(next.wParam, static_cast<WPARAM>(c.ch)) << c.key;
      EXPECT_EQ(next.hwnd, w);
    } else {
      EXPECT_FALSE(more) << c.key;
    }
    hl::KeyUp(c.key);
    for (int k : c.held) hl::KeyUp(k);
    Drain();
  }
}

TEST_F(Queue, KeyMessagesCarryRepeatAndTransitionBits) {
  MakeWindow(0, 0, 50, 50);
  Drain();
  hl::KeyDown(VK_DOWN);
  hl::KeyDown(VK_DOWN);  // auto-repeat
  hl::KeyUp(VK_DOWN);
  auto got = Drain();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  // The low bits hold the repeat count 1. Bit 30 says that the key was already down, and bit 31
  // that it is being released, so the first press has neither and the release has both.
  EXPECT_EQ(static_cast<std::uint32_t>(got[0].lParam), 1u);
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_EQ(static_cast<std::uint32_t>(got[1].lParam), 1u | (1u << 30));
  EXPECT_EQ(got[2].message, WM_KEYUP);
  EXPECT_EQ(static_cast<std::uint32_t>(got[2].lParam), 1u | (1u << 30) | (1u << 31));
}

TEST_F(Queue, CloseCommandBecomesCloseThenDestruction) {
  HWND w = MakeWindow(0, 0, 50, 50);
  hl::Deliver();
  Log().clear();
  // Nothing in the test destroys the window: the default handling turns the command into WM_CLOSE
  // and that into destruction. WM_ACTIVATE is left out of the comparison.
  PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  hl::Deliver();
  EXPECT_EQ(NumbersOf(w, {WM_ACTIVATE}),
            (std::vector<std::uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(w));
  // Posting to the dead handle fails and sending to it returns 0.
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
}

TEST_F(Queue, AltF4IsTheSystemCloseCommand) {
  HWND w = MakeWindow(0, 0, 50, 50);
  hl::Deliver();
  Log().clear();
  hl::KeyDown(VK_MENU);
  hl::KeyDown(VK_F4);
  hl::Deliver();
  EXPECT_EQ(NumbersOf(w, {WM_ACTIVATE}),
            (std::vector<std::uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE,
                                        WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(Queue, ActivationTellsTheOldWindowThenTheNew) {
  HWND a = MakeWindow(0, 0, 50, 50);
  HWND b = MakeWindow(100, 0, 50, 50);
  EXPECT_EQ(GetActiveWindow(), b);
  Log().clear();
  // A click on the inactive window activates it before its press arrives.
  hl::Click(10, 10);
  hl::Deliver();
  std::vector<Received> got;
  for (const Received& r : Log())
    if (r.msg != WM_MOUSEMOVE) got.push_back(r);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0].hwnd, b);
  EXPECT_EQ(got[0].msg, WM_ACTIVATE);
  EXPECT_EQ(LowWord(got[0].wp), WA_INACTIVE);
  EXPECT_EQ(got[1].hwnd, a);
  EXPECT_EQ(got[1].msg, WM_ACTIVATE);
  EXPECT_EQ(LowWord(got[1].wp), WA_ACTIVE);
  EXPECT_EQ(got[2].msg, WM_LBUTTONDOWN);
  EXPECT_EQ(GetActiveWindow(), a);
  // Destroying the active window hands activation to the next one.
  DestroyWindow(a);
  EXPECT_EQ(GetActiveWindow(), b);
  // With a destroyed, b is the last window, so minimizing it leaves none active.
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Queue, LosingCaptureSendsCaptureChanged) {
  HWND a = MakeWindow(0, 0, 50, 50), b = MakeWindow(100, 0, 50, 50);
  Log().clear();
  SetCapture(a);
  // The first capture takes nothing away from another window, so no message is sent; later changes
  // tell the window that loses it.
  EXPECT_TRUE(Log().empty());
  SetCapture(b);
  EXPECT_EQ(NumbersOf(a), (std::vector<std::uint32_t>{WM_CAPTURECHANGED}));
  ReleaseCapture();
  EXPECT_EQ(NumbersOf(b), (std::vector<std::uint32_t>{WM_CAPTURECHANGED}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Queue, MousePositionsArePackedAsUnsignedWordsUnderCapture) {
  HWND w = MakeWindow(100, 200, 300, 100);
  hl::Deliver();
  SetCapture(w);
  struct Case {
    int sx, sy;
    std::uint32_t x, y;
  } cases[] = {
      {110, 220, 10, 20}, {95, 220, 65531, 20}, {150, 190, 50, 65526}, {500, 400, 400, 200}};
  for (const Case& c : cases) {
    Log().clear();
    hl::MovePointer(c.sx, c.sy);
    hl::Deliver();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, WM_MOUSEMOVE);
    EXPECT_EQ(LowWord(Log()[0].lp), c.x);
    EXPECT_EQ(HighWord(Log()[0].lp), c.y);
  }
  Point p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(p.y, 400);
  // Without capture a pointer outside every window reaches none.
  ReleaseCapture();
  Log().clear();
  hl::MovePointer(50, 50);
  hl::Deliver();
  EXPECT_TRUE(Log().empty());
}

TEST_F(Queue, SecondPressOfADoubleClickIsDoubleClickMessage) {
  HWND w = MakeWindow(0, 0, 100, 100);
  hl::Deliver();
  Log().clear();
  hl::DoubleClick(10, 10);
  hl::Click(10, 10);  // a third press starts over
  hl::Deliver();
  EXPECT_EQ(NumbersOf(w, {WM_MOUSEMOVE}),
            (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                        WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // Too slow or too far apart: two single clicks.
  Log().clear();
  hl::Click(50, 50);
  // 600 ms is too long between presses for a double click. The click after it follows at once but
  // ten pixels to the side, which also makes it a single one.
  hl::AdvanceClock(600);
  hl::Click(50, 50);
  hl::Click(60, 50);
  hl::Deliver();
  EXPECT_EQ(NumbersOf(w, {WM_MOUSEMOVE}),
            (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                        WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(Queue, RepeatedMovesCoalesce) {
  HWND w = MakeWindow(0, 0, 100, 100);
  hl::Deliver();
  Log().clear();
  hl::MovePointer(1, 1);
  hl::MovePointer(2, 2);
  hl::MovePointer(3, 4);
  hl::Deliver();
  // The moves were still waiting when the next came, so one message is left, with the last
  // position.
  ASSERT_EQ(NumbersOf(w), (std::vector<std::uint32_t>{WM_MOUSEMOVE}));
  EXPECT_EQ(LowWord(Log()[0].lp), 3u);
  EXPECT_EQ(HighWord(Log()[0].lp), 4u);
}

TEST_F(Queue, PlacementIsInScreenPixelsAndBackingStoreFollowsTheSize) {
  HWND w = MakeWindow(0, 0, 100, 100);
  MoveWindow(w, 172, 159, 680, 450, true);
  // SWP_NOMOVE makes the two zeros for the position count for nothing: the corner stays at (172,
  // 159) and the edges become 172 + 340 = 512 and 159 + 450 = 609.
  SetWindowPos(w, nullptr, 0, 0, 340, 450, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  Rect r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_EQ(r.left, 172);
  EXPECT_EQ(r.top, 159);
  EXPECT_EQ(r.right, 512);
  EXPECT_EQ(r.bottom, 609);
  // The last pixel of the new size.
  EXPECT_EQ(hl::WindowPixel(w, 339, 449), 0u);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

TEST_F(Queue, StylesAndUserDataAreReplacedWhole) {
  HWND w = MakeWindow(0, 0, 10, 10);
  // The return value is the previous style, 0 for a window from MakeWindow.
  EXPECT_EQ(SetWindowLongA(w, GWL_STYLE, WS_SYSMENU), 0);
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE), static_cast<std::intptr_t>(WS_SYSMENU));
  SetWindowLongA(w, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  SetWindowLongA(w, GWL_USERDATA, 1234);
  EXPECT_EQ(SetWindowLongA(w, GWL_USERDATA, 99), 1234);
  hl::WindowView v;
  ASSERT_TRUE(hl::Inspect(w, &v));
  EXPECT_TRUE(v.toolWindow);
  EXPECT_EQ(v.style, WS_SYSMENU);
  DestroyWindow(w);
  // Once the window is gone, the stored 99 is no longer returned.
  EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), 0);
  EXPECT_FALSE(hl::Inspect(w, &v));
}

TEST_F(Queue, RegisteringAClassTwiceFailsHarmlessly) {
  WindowClass wc;
  wc.proc = &RecordingProc;
  wc.className = RecordingClass;
  EXPECT_EQ(RegisterClassA(wc), 0);
  EXPECT_NE(MakeWindow(0, 0, 10, 10), nullptr);
  EXPECT_EQ(
      CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
      nullptr);
}

TEST_F(Queue, CursorShapes) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR hand = LoadCursorA(ModuleInstance(), "HANDPOINT");
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorA(ModuleInstance(), "NOSUCH"), nullptr);
  SetCursor(hand);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Hand);
  // Returns the shape set before, so a caller can put it back.
  EXPECT_EQ(SetCursor(arrow), hand);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Arrow);
}

}  // namespace
