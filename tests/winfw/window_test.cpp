// The window framework on the headless backend.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/headless/control.h"
#include "winfw/window.h"

using namespace plat;
namespace hl = plat::headless;

namespace {

// Checks the window framework by recording which virtual operations it calls on a probe window and
// comparing that record with an expected list of strings. A shared helper creates, places and
// shows a window, delivers the messages this causes and empties the record, so a test sees just
// what it provokes itself. Tests then send messages directly, post them and enter Run, or simulate
// input and call Deliver. The backend's state is shared by the whole process, so it is reset
// around each test; the windows are locals of the test body and are gone before the closing reset.
std::string Text(int v) { return std::to_string(v); }

// Records every virtual operation with its decoded arguments.
class TProbe : public TWin {
 public:
  std::vector<std::string> Calls;
  // Kept apart from Calls so that the count survives the clearing of the record in Make and in the
  // tests.
  int BeforeDestroyRuns = 0;
  // Empty unless a test sets it. The tests use it to stop a loop, or start another, from inside
  // message handling.
  std::function<void(std::uint16_t, std::uint16_t)> OnUser;

  // Destroy has to run here, while the overrides and Calls still exist. Once the base destructor
  // is reached, a virtual call to BeforeDestroy would no longer arrive at this class.
  ~TProbe() override { Destroy(); }

  void AfterCreate() override { Calls.push_back("AfterCreate"); }
  void BeforeDestroy() override {
    ++BeforeDestroyRuns;
    Calls.push_back("BeforeDestroy");
  }
  void Paint() override { Calls.push_back("Paint"); }
  void MouseMove(int x, int y) override { Calls.push_back("MouseMove " + Text(x) + " " + Text(y)); }
  void MouseButton(bool pressed, std::int32_t button, int x, int y) override {
    Calls.push_back("MouseButton " + Text(pressed) + " " + Text(button) + " " + Text(x) + " " +
                    Text(y));
  }
  void KeyEvent(bool pressed, WPARAM key) override {
    Calls.push_back("KeyEvent " + Text(pressed) + " " + Text(static_cast<int>(key)));
  }
  void CharEvent(std::uint8_t ch) override { Calls.push_back("CharEvent " + Text(ch)); }
  void TimerEvent(WPARAM id) override {
    Calls.push_back("TimerEvent " + Text(static_cast<int>(id)));
  }
  void UserEvent(std::uint16_t a, std::uint16_t b) override {
    Calls.push_back("UserEvent " + Text(a) + " " + Text(b));
    if (OnUser) OnUser(a, b);
  }
};

// Adds a handler (WM_SYSCOMMAND) and replaces one of its base's (WM_TIMER).
class TDerivedProbe : public TProbe {
 public:
  bool Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_SYSCOMMAND:
        Calls.push_back("SysCommand " + Text(static_cast<int>(m.WParam)));
        if (m.WParam == SC_CLOSE) Stop();
        return true;
      case WM_TIMER: Calls.push_back("OwnTimer"); return true;
      default: return TProbe::Dispatch(m);
    }
  }
};

class Framework : public ::testing::Test {
 protected:
  void SetUp() override { hl::Reset(); }
  void TearDown() override { hl::Reset(); }

  // T needs a default constructor and a Calls member. The window comes back visible with an empty
  // record.
  template <class T = TProbe>
  static std::unique_ptr<T> Make(int x = 100, int y = 100, int w = 300, int h = 200) {
    auto win = std::make_unique<T>();
    win->Create();
    win->MoveTo(x, y);
    win->SetSize(w, h);
    win->Show();
    // Must come before the clearing: messages still pending from creation and showing would
    // otherwise turn up later in a test's record.
    hl::Deliver();
    win->Calls.clear();
    return win;
  }
};

TEST_F(Framework, CreateBindsTheHandleAndRegistersTheClassAgainHarmlessly) {
  auto a = std::make_unique<TProbe>();
  a->Create();
  auto b = std::make_unique<TProbe>();
  b->Create();
  ASSERT_NE(a->Handle, nullptr);
  ASSERT_NE(b->Handle, nullptr);
  EXPECT_NE(a->Handle, b->Handle);
  EXPECT_EQ(a->Calls, (std::vector<std::string>{"AfterCreate"}));
  EXPECT_NE(a->DC, nullptr);
  EXPECT_EQ(a->WindowProc, &TWin::FrameworkWindowProc);
  auto* link = reinterpret_cast<TControl*>(GetWindowLongA(a->Handle, GWL_USERDATA));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Kind, 1);
  EXPECT_EQ(link->Window, a.get());
  EXPECT_EQ(GetWindowLongA(a->Handle, GWL_EXSTYLE),
            static_cast<std::intptr_t>(WS_EX_CONTROLPARENT));
  EXPECT_EQ(GetWindowLongA(a->Handle, GWL_STYLE), static_cast<std::intptr_t>(0x02CF0000));
  EXPECT_EQ(a->Left(), 150);
  EXPECT_EQ(a->Top(), 150);
  EXPECT_EQ(a->Width(), 200);
  EXPECT_EQ(a->Height(), 170);
  hl::WindowView v;
  ASSERT_TRUE(hl::Inspect(a->Handle, &v));
  EXPECT_FALSE(v.visible);
  EXPECT_EQ(v.caption, "QuilletWin");
}

TEST_F(Framework, MessagesReachTheVirtualOperationsByNumber) {
  auto w = Make();
  struct Case {
    std::uint32_t msg;
    WPARAM wp;
    LPARAM lp;
    std::string call;
  } cases[] = {
      {WM_MOUSEMOVE, 0, 20 << 16 | 10, "MouseMove 10 20"},
      {WM_LBUTTONDOWN, 1, 5 << 16 | 6, "MouseButton 1 0 6 5"},
      {WM_LBUTTONUP, 0, 5 << 16 | 6, "MouseButton 0 0 6 5"},
      {WM_LBUTTONDBLCLK, 1, 7, "MouseButton 1 0 7 0"},
      {WM_RBUTTONDOWN, 2, 1 << 16 | 2, "MouseButton 1 1 2 1"},
      {WM_RBUTTONUP, 0, 1 << 16 | 2, "MouseButton 0 1 2 1"},
      {WM_KEYDOWN, 0x10026, 1, "KeyEvent 1 65574"},  // the whole wParam
      {WM_KEYUP, 38, 0, "KeyEvent 0 38"},
      {WM_CHAR, 0x1241, 0, "CharEvent 65"},  // the low byte
      {WM_TIMER, 1, 0, "TimerEvent 1"},
      {WM_PAINT, 0, 0, "Paint"},
      {WM_USER + 1, 0x12345678, 0x7BCD9876, "UserEvent 22136 39030"},  // low words only
      {0x10401, 3, 4, "UserEvent 3 4"},  // only the low 16 bits of the number count
  };
  for (const Case& c : cases) {
    w->Calls.clear();
    SendMessageA(w->Handle, c.msg, c.wp, c.lp);
    EXPECT_EQ(w->Calls, std::vector<std::string>{c.call}) << std::hex << c.msg;
  }
  for (std::uint32_t none :
       {0u, 0xC001u, 0xC401u, static_cast<std::uint32_t>(WM_RBUTTONDBLCLK), 0x0300u}) {
    w->Calls.clear();
    SendMessageA(w->Handle, none, 0, 0);
    EXPECT_TRUE(w->Calls.empty()) << std::hex << none;
  }
}

TEST_F(Framework, MouseMoveSetsTheArrowFirst) {
  auto w = Make();
  // Starts from a different cursor, so the arrow found afterwards must have been set by the move.
  SetCursor(LoadCursorA(ModuleInstance(), "HANDPOINT"));
  SendMessageA(w->Handle, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(hl::Cursor(), hl::CursorShape::Arrow);
}

TEST_F(Framework, DerivedClassesAddAndReplaceHandlers) {
  auto w = Make<TDerivedProbe>();
  SendMessageA(w->Handle, WM_TIMER, 1, 0);
  SendMessageA(w->Handle, WM_KEYDOWN, 13, 0);  // inherited
  SendMessageA(w->Handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_EQ(w->Calls, (std::vector<std::string>{"OwnTimer", "KeyEvent 1 13", "SysCommand 61472"}));
  // The default procedure still runs after a handler: the minimise happened.
  hl::WindowView v;
  ASSERT_TRUE(hl::Inspect(w->Handle, &v));
  EXPECT_TRUE(v.minimized);
}

TEST_F(Framework, HandlerCannotSuppressTheDefaultProcedure) {
  // The close command stops the derived window, then the default procedure
  // turns it into WM_CLOSE, which the now stopped window answers with 0.
  auto w = Make<TDerivedProbe>();
  // Posted, not sent: Run clears Stopped on entry, so a stop made before it would be lost and the
  // loop would go on.
  PostMessageA(w->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
  w->Run();
  EXPECT_TRUE(w->Stopped);
  EXPECT_TRUE(IsWindow(w->Handle));
  EXPECT_EQ(w->BeforeDestroyRuns, 0);
  // Copied because Destroy sets Handle to null, and the old value is needed to ask whether the
  // window still exists.
  HWND h = w->Handle;
  w->Destroy();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w->BeforeDestroyRuns, 1);
  EXPECT_EQ(w->Handle, nullptr);
}

// The second press comes as WM_LBUTTONDBLCLK, which the framework reports as an ordinary press.
// Positions are relative to the window: 150 - 100 = 50 and 130 - 100 = 30.
TEST_F(Framework, DoubleClickArrivesAsPressReleasePressRelease) {
  auto w = Make(100, 100);
  hl::DoubleClick(150, 130);
  hl::Deliver();
  EXPECT_EQ(w->Calls, (std::vector<std::string>{"MouseMove 50 30", "MouseButton 1 0 50 30",
                                                "MouseButton 0 0 50 30", "MouseButton 1 0 50 30",
                                                "MouseButton 0 0 50 30"}));
}

// The pointer is at 95 - 100 = -5, and the 16-bit word is read as unsigned, giving 65536 - 5 =
// 65531. Without the capture, a pointer outside the window would not be reported to it.
TEST_F(Framework, CapturedPointerLeftOfTheWindowArrivesAs65531) {
  auto w = Make(100, 100);
  SetCapture(w->Handle);
  hl::MovePointer(95, 150);
  hl::Deliver();
  EXPECT_EQ(w->Calls, (std::vector<std::string>{"MouseMove 65531 50"}));
}

TEST_F(Framework, StoppedWindowIsInertWithoutDefaultProcessing) {
  auto w = Make();
  w->Stop();
  InvalidateRect(w->Handle, nullptr, false);
  for (std::uint32_t msg :
       {WM_CLOSE, WM_PAINT, WM_KEYDOWN, WM_LBUTTONDOWN, WM_TIMER, WM_USER + 1, WM_SYSCOMMAND}) {
    const WPARAM wp = msg == WM_SYSCOMMAND ? SC_CLOSE : 1;
    EXPECT_EQ(SendMessageA(w->Handle, msg, wp, 0), 0);
  }
  EXPECT_TRUE(w->Calls.empty());
  EXPECT_TRUE(IsWindow(w->Handle));  // neither WM_CLOSE nor SC_CLOSE reached the default procedure
  hl::WindowView v;
  ASSERT_TRUE(hl::Inspect(w->Handle, &v));
  EXPECT_FALSE(v.minimized);
  // The queue does not spin on the paint the window never validates.
  hl::Deliver();
  EXPECT_FALSE(GetUpdateRect(w->Handle, nullptr, false));
}

// V is pressed without shift, so key code 86 yields the lower-case character 118, between press
// and release. F4 has no character and yields the two key events alone.
TEST_F(Framework, KeyPressYieldsCharacterAfterTranslation) {
  auto w = Make();
  hl::TypeKey('V');
  hl::TypeKey(VK_F4);
  hl::Deliver();
  EXPECT_EQ(w->Calls, (std::vector<std::string>{"KeyEvent 1 86", "CharEvent 118", "KeyEvent 0 86",
                                                "KeyEvent 1 115", "KeyEvent 0 115"}));
}

TEST_F(Framework, RunEndsWhenStoppedAndNestedRunEndsOnlyTheInner) {
  auto outer = Make(0, 0);
  std::unique_ptr<TProbe> inner;
  std::vector<std::string> order;
  outer->OnUser = [&](std::uint16_t a, std::uint16_t) {
    order.push_back("outer " + Text(a));
    if (a == 1) {
      inner = Make(400, 0);
      inner->OnUser = [&](std::uint16_t b, std::uint16_t) {
        order.push_back("inner " + Text(b));
        if (b == 3) inner->Stop();
      };
      PostMessageA(outer->Handle, WM_USER + 1, 2, 0);  // served by the inner loop
      PostMessageA(inner->Handle, WM_USER + 1, 3, 0);
      inner->Run();
      order.push_back("inner ended");
      inner->Destroy();
      PostMessageA(outer->Handle, WM_USER + 1, 4, 0);
    }
    if (a == 4) outer->Stop();
  };
  PostMessageA(outer->Handle, WM_USER + 1, 1, 0);
  outer->Run();
  EXPECT_EQ(order,
            (std::vector<std::string>{"outer 1", "outer 2", "inner 3", "inner ended", "outer 4"}));
  EXPECT_TRUE(outer->Stopped);
  EXPECT_TRUE(IsWindow(outer->Handle));
}

// The message is posted while the window is stopped but dispatched after Run has cleared the flag,
// so it is handled normally.
TEST_F(Framework, RunClearsStoppedBeforeLooping) {
  auto w = Make();
  w->Stop();
  PostMessageA(w->Handle, WM_USER + 1, 9, 0);
  w->OnUser = [&](std::uint16_t, std::uint16_t) { w->Stop(); };
  w->Run();
  EXPECT_EQ(w->Calls, (std::vector<std::string>{"UserEvent 9 0"}));
}

TEST_F(Framework, DestroyedFromOutsideEndsRunAndRunsBeforeDestroyOnce) {
  auto w = Make();
  HWND h = w->Handle;
  PostMessageA(h, WM_CLOSE, 0, 0);  // as another program would
  w->Run();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(w->BeforeDestroyRuns, 1);
  EXPECT_EQ(w->Handle, nullptr);
  EXPECT_EQ(w->DC, nullptr);
  // Stopping and destroying again after the window has gone must have no effect; the count of
  // BeforeDestroy stays at 1.
  w->Stop();
  w->Destroy();
  w->Destroy();
  EXPECT_EQ(w->BeforeDestroyRuns, 1);
  w.reset();
  // No quit message was left behind to end some later loop.
  Message m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Framework, IdleLoopWithNothingToDoClosesTheWindow) {
  // No hook, no timer: the headless idle policy sends the close command; the
  // default procedure destroys the window, which ends its Run.
  auto w = Make();
  w->Run();
  EXPECT_FALSE(IsWindow(w->Handle));
  EXPECT_EQ(w->BeforeDestroyRuns, 1);
}

TEST_F(Framework, IdleHookDrivesTheLoop) {
  auto w = Make(0, 0);
  SetTimer(w->Handle, 1, 50, nullptr);
  int step = 0;
  hl::SetIdleHook([&] {
    switch (step++) {
      case 0: hl::Click(10, 10); return true;
      case 1: return hl::AdvanceTowards(hl::Now() + 120);
      default:
        // Stopping from here would not wake the loop: a message does.
        PostMessageA(w->Handle, WM_USER + 1, 5, 0);
        return true;
    }
  });
  w->OnUser = [&](std::uint16_t, std::uint16_t) { w->Stop(); };
  w->Run();
  hl::SetIdleHook({});
  EXPECT_EQ(w->Calls,
            (std::vector<std::string>{"MouseMove 10 10", "MouseButton 1 0 10 10",
                                      "MouseButton 0 0 10 10", "TimerEvent 1", "UserEvent 5 0"}));
}

TEST_F(Framework, PumpWindowMessageServesOnlyItsOwnWindow) {
  auto a = Make(0, 0), b = Make(400, 0);
  // Posted first on purpose: a pump that took the oldest message of any window would serve b here.
  PostMessageA(b->Handle, WM_USER + 1, 1, 0);
  PostMessageA(a->Handle, WM_USER + 1, 2, 0);
  a->PumpWindowMessage();
  EXPECT_EQ(a->Calls, (std::vector<std::string>{"UserEvent 2 0"}));
  EXPECT_TRUE(b->Calls.empty());
  // The start-up busy loop ends because empty polls move the clock on.
  const std::uint32_t shown = GetTickCount();
  while (GetTickCount() < shown + 1500) a->PumpWindowMessage();
  // The message for b is still waiting after the whole busy loop, since a's pump neither
  // dispatches nor records it there.
  EXPECT_TRUE(b->Calls.empty());
}

TEST_F(Framework, PlacementHelpers) {
  auto w = Make(10, 20, 680, 450);
  EXPECT_EQ(w->Left(), 10);
  EXPECT_EQ(w->Top(), 20);
  EXPECT_EQ(w->Width(), 680);
  EXPECT_EQ(w->Height(), 450);
  // Resizing must keep the position, and the move below must keep the size.
  w->SetSize(340, 450);
  EXPECT_EQ(w->Left(), 10);
  EXPECT_EQ(w->Width(), 340);
  w->MoveTo(172, 159);
  EXPECT_EQ(w->Width(), 340);
  EXPECT_EQ(w->Left(), 172);
  w->SetCaption("Title - quillet");
  w->SetStyle(WS_SYSMENU);
  w->SetExStyle(WS_EX_TOOLWINDOW);
  hl::WindowView v;
  ASSERT_TRUE(hl::Inspect(w->Handle, &v));
  EXPECT_EQ(v.caption, "Title - quillet");
  EXPECT_EQ(v.style, WS_SYSMENU);
  EXPECT_EQ(v.exStyle, WS_EX_TOOLWINDOW);
  // SetStyle replaced the style with WS_SYSMENU alone, yet the window stays shown: visibility does
  // not depend on the style passed in.
  EXPECT_TRUE(v.visible);
  EXPECT_TRUE(v.active);
}

TEST_F(Framework, DefaultFontDescription) {
  // A negative height asks for a character height, not a cell height, by the Windows font
  // convention.
  EXPECT_EQ(DefaultFontDescription.height, -13);
  EXPECT_EQ(DefaultFontDescription.weight, 400);
  EXPECT_EQ(DefaultFontDescription.charSet, 1);
  EXPECT_STREQ(DefaultFontDescription.faceName, "Arial");
  // Two calls must return the same font, so callers share one handle.
  EXPECT_EQ(DefaultFont(), DefaultFont());
}

}  // namespace
