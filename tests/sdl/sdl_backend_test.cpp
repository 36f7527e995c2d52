// The SDL backend on a real X server: windows where they were put, pixels
// on the screen, and native input arriving as the program's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/sdl/sdl_keys.h"
#include "tests/sdl/sdl_helpers.h"
#include "winfw/window.h"

using namespace plat;
using sdltest::PumpFor;
using sdltest::PumpUntil;
using sdltest::Shell;

namespace {

// Windows of a test class pass their messages through Record, which logs each one and then lets
// the default procedure act. A test causes something from outside with xdotool, pumps until the
// log shows it, and checks what arrived. What the program gives the desktop, such as captions,
// icons and window states, is read back with xprop, and pixels with a grab of the screen. Make
// empties the log once its window has settled, so a test starts from its own messages. The key
// table tests need no display, and the framework tests keep their results in TWin subclasses
// instead of the log.
struct Got {
  HWND hwnd;
  std::uint32_t msg;
  WPARAM wp;
  LPARAM lp;
};
// One log for the whole process, because the window procedure is a plain function with no test
// object to write to. SetUp clears it so that nothing carries over from the test before.
std::vector<Got>& Log() {
  static std::vector<Got> log;
  return log;
}
// The message is logged before the default handling, which may destroy the window or send further
// messages. The log thus keeps the order of cause and effect.
LRESULT Record(HWND w, std::uint32_t m, WPARAM wp, LPARAM lp) {
  Log().push_back({w, m, wp, lp});
  return DefWindowProcA(w, m, wp, lp);
}

// Coordinates are read as unsigned 16-bit halves, x low and y high. A pointer at (10, 15) gives 10
// and 15, while an x of -5 reads as 65531.
std::uint32_t X(LPARAM lp) { return static_cast<std::uint32_t>(lp) & 0xFFFF; }
std::uint32_t Y(LPARAM lp) { return (static_cast<std::uint32_t>(lp) >> 16) & 0xFFFF; }

// This relies on the mouse messages being numbered in one run, from the move through the left and
// right button messages. Middle button and wheel messages lie above the range and do not count.
bool IsMouse(std::uint32_t m) { return m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK; }

// Messages of a kind seen so far, in order.
std::vector<Got> Seen(const std::function<bool(std::uint32_t)>& kind) {
  // The entries are copied, so a result stays valid when the log grows or is cleared.
  std::vector<Got> out;
  for (const Got& g : Log())
    if (kind(g.msg)) out.push_back(g);
  return out;
}

// Errors of xdotool are dropped, so a failed command shows up only as a message that never comes.
// Its return does not mean the program has handled the input; callers must pump afterwards.
void Xdo(const std::string& args) { Shell("xdotool " + args + " 2>/dev/null"); }

class SdlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp and the test body does not run, but TearDown still does, with made_
    // empty.
    if (!sdltest::HaveDisplay()) GTEST_SKIP() << "no X display";
    WindowClass wc;
    // Without CS_DBLCLKS a window class gets no double-click messages, and the pointer test
    // expects one.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.proc = &Record;
    wc.className = "SdlTest";
    RegisterClassA(wc);
    Log().clear();
  }
  void TearDown() override {
    // A test may have closed its window already, as the Alt+F4 one does, so each handle is checked
    // first.
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    PumpFor(50);
  }

  // The window is created at one place and size, then styled, moved and shown, so the tests see
  // the result of the later calls and not of the creation values. The position is in screen
  // pixels. TearDown destroys the window if the test has not.
  HWND Make(int x, int y, int w, int h, std::uint32_t style = WS_SYSMENU, std::uint32_t ex = 0,
            const char* caption = "quillet sdl test") {
    HWND hwnd = CreateWindowExA(0, "SdlTest", caption, 0, 150, 150, 200, 170, nullptr, nullptr,
                                ModuleInstance(), nullptr);
    SetWindowLongA(hwnd, GWL_STYLE, style);
    SetWindowLongA(hwnd, GWL_EXSTYLE, ex);
    MoveWindow(hwnd, x, y, w, h, true);
    ShowWindow(hwnd, SW_SHOW);
    // The newest window is meant to be the active one; the focus test starts from that.
    SetForegroundWindow(hwnd);
    made_.push_back(hwnd);
    // Showing and activating a window bring messages of their own. They are given time to arrive
    // and then dropped, so that counts in the tests hold only what the test caused.
    PumpFor(150);
    Log().clear();
    return hwnd;
  }

  std::vector<HWND> made_;
};

TEST(SdlKeys, KeysBecomeVirtualKeyCodes) {
  struct Case {
    const char* name;
    int vk;
  } cases[] = {{"Backspace", 8}, {"Return", 13},      {"Escape", 27}, {"Space", 32},
               {"Left", 37},     {"Up", 38},          {"Right", 39},  {"Down", 40},
               {"0", 48},        {"9", 57},           {"A", 65},      {"Z", 90},
               {"F1", 112},      {"F4", 115},         {"F12", 123},   {"Left Shift", 16},
               {"Left Alt", 18}, {"Keypad Enter", 13}};
  for (const Case& c : cases)
    EXPECT_EQ(sdl::VirtualKeyFor(sdl::KeycodeByName(c.name)), c.vk) << c.name;
  EXPECT_EQ(sdl::VirtualKeyFor(sdl::KeycodeByName("Menu")), 0);
}

// With NumLock off the keypad's digit keys are the keys printed under the
// digits; with it on they are the keypad's digits.
TEST(SdlKeys, TheKeypadIsArrowsWithNumLockOffAndDigitsWithItOn) {
  struct Case {
    const char* name;
    int off, on;
  } cases[] = {{"Keypad 8", 38, 104}, {"Keypad 2", 40, 98},     {"Keypad 4", 37, 100},
               {"Keypad 6", 39, 102}, {"Keypad 7", 36, 103},    {"Keypad 1", 35, 97},
               {"Keypad 9", 33, 105}, {"Keypad 3", 34, 99},     {"Keypad 0", 45, 96},
               {"Keypad .", 46, 110}, {"Keypad Enter", 13, 13}, {"Keypad 5", 12, 101}};
  for (const Case& c : cases) {
    EXPECT_EQ(sdl::VirtualKeyFor(sdl::KeycodeByName(c.name), false), c.off) << c.name;
    EXPECT_EQ(sdl::VirtualKeyFor(sdl::KeycodeByName(c.name), true), c.on) << c.name;
  }
}

TEST_F(SdlBackend, BorderlessWindowShowsItsPixelsWhereItWasPut) {
  const int x = 100, y = 120, w = 64, h = 48;
  HWND hwnd = Make(x, y, w, h);
  Rect r;
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  EXPECT_EQ(r.left, x);
  EXPECT_EQ(r.top, y);
  EXPECT_EQ(r.right, x + w);
  EXPECT_EQ(r.bottom, y + h);

  // A bottom-up 32-bit section with a pattern, copied to the window's context.
  BitmapHeader bh;
  bh.width = w;
  bh.height = h;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(mem, &bh, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bits, nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  auto pattern = [](int px, int py) {
    return std::uint32_t((px * 4) << 16 | (py * 5) << 8 | 0x80);
  };
  auto* words = static_cast<std::uint32_t*>(bits);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) words[(h - 1 - py) * w + px] = pattern(px, py);
  HDC dc = GetDC(hwnd);
  ASSERT_TRUE(BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY));
  ReleaseDC(hwnd, dc);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  PumpFor(100);

  const auto screen = sdltest::GrabScreen(x, y, w, h);
  ASSERT_EQ(screen.size(), static_cast<std::size_t>(w * h));
  int wrong = 0;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) wrong += screen[py * w + px] != pattern(px, py);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(screen[0], pattern(0, 0));
  EXPECT_EQ(screen[w * h - 1], pattern(w - 1, h - 1));

  // Moved: the pixels go along.
  MoveWindow(hwnd, 300, 50, w, h, true);
  PumpFor(100);
  const auto moved = sdltest::GrabScreen(300, 50, w, h);
  ASSERT_EQ(moved.size(), screen.size());
  EXPECT_EQ(moved, screen);
}

TEST_F(SdlBackend, PointerInputArrivesAsMouseMessages) {
  HWND hwnd = Make(200, 200, 100, 80);
  Xdo("mousemove 210 215");
  ASSERT_TRUE(PumpUntil([] { return !Seen(IsMouse).empty(); }));
  auto moves = Seen(IsMouse);
  // Several moves may have come on the way; the last one tells where the pointer rests. Messages
  // carry window coordinates, 210 - 200 = 10 and 215 - 200 = 15, while GetCursorPos gives screen
  // ones.
  EXPECT_EQ(moves.back().hwnd, hwnd);
  EXPECT_EQ(moves.back().msg, WM_MOUSEMOVE);
  EXPECT_EQ(X(moves.back().lp), 10u);
  EXPECT_EQ(Y(moves.back().lp), 15u);
  Point p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 210);
  EXPECT_EQ(p.y, 215);

  auto buttons = [] {
    return Seen([](std::uint32_t m) { return IsMouse(m) && m != WM_MOUSEMOVE; });
  };
  Log().clear();
  Xdo("click 1");
  // The counts add up over the test, as the log is not cleared between clicks: 2 after the single
  // click, 6 after the double one, 8 after the right one.
  ASSERT_TRUE(PumpUntil([&] { return buttons().size() >= 2; }));
  PumpFor(600);  // past the double-click time
  Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(PumpUntil([&] { return buttons().size() >= 6; }));
  PumpFor(600);
  Xdo("click 3");
  ASSERT_TRUE(PumpUntil([&] { return buttons().size() >= 8; }));
  std::vector<std::uint32_t> numbers;
  for (const Got& g : buttons()) {
    numbers.push_back(g.msg);
    EXPECT_EQ(X(g.lp), 10u);
    EXPECT_EQ(Y(g.lp), 15u);
  }
  // The second press of a double click comes as WM_LBUTTONDBLCLK in place of a button-down, not in
  // addition to it, so a double click still makes four messages.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN,
                                                 WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                                 WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST_F(SdlBackend, CapturedPointerLeftOfTheWindowIsPackedUnsigned) {
  HWND hwnd = Make(200, 200, 100, 80);
  Xdo("mousemove 210 215");
  PumpFor(100);
  Xdo("mousedown 1");
  ASSERT_TRUE(
      PumpUntil([] { return !Seen([](std::uint32_t m) { return m == WM_LBUTTONDOWN; }).empty(); }));
  SetCapture(hwnd);
  Log().clear();
  Xdo("mousemove 195 215");
  const bool arrived = PumpUntil([] {
    auto moves = Seen([](std::uint32_t m) { return m == WM_MOUSEMOVE; });
    return !moves.empty() && X(moves.back().lp) == 65531u;
  });
  Point p;
  GetCursorPos(&p);
  Xdo("mouseup 1");
  ReleaseCapture();
  PumpFor(100);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(p.x, 195);
  EXPECT_EQ(p.y, 215);
}

// Leaving a window, SDL reports one more motion with the position pulled
// onto the window's edge. Nobody moved the pointer there: a reader would
// fade in whatever control sits on that edge (the slider, on the right).
TEST_F(SdlBackend, LeavingTheWindowMovesNothingOntoItsEdge) {
  HWND hwnd = Make(200, 200, 100, 80);
  for (const char* outside : {"400 240", "250 400", "100 240", "250 100"}) {
    SCOPED_TRACE(outside);
    Xdo("mousemove 250 240");
    ASSERT_TRUE(PumpUntil([] {
      auto moves = Seen([](std::uint32_t m) { return m == WM_MOUSEMOVE; });
      return !moves.empty() && X(moves.back().lp) == 50u && Y(moves.back().lp) == 40u;
    }));
    Log().clear();
    Xdo(std::string("mousemove ") + outside);
    PumpFor(300);
    for (const Got& g : Seen([](std::uint32_t m) { return m == WM_MOUSEMOVE; }))
      ADD_FAILURE() << "a move at " << X(g.lp) << "," << Y(g.lp)
                    << (g.hwnd == hwnd ? " to the window" : "");
    Point p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(std::to_string(p.x) + " " + std::to_string(p.y), outside);
  }
}

TEST_F(SdlBackend, KeysArriveAsVirtualKeyCodes) {
  HWND hwnd = Make(200, 200, 100, 80);
  // When X has no focus window of its own set, keys go to the window under the pointer, so the
  // pointer is put inside first.
  Xdo("mousemove 250 240");
  PumpFor(100);
  Xdo("key BackSpace Return Escape space Up Down Left Right 0 9 a z F1 F12");
  const std::vector<WPARAM> expected{8, 13, 27, 32, 38, 40, 37, 39, 48, 57, 65, 90, 112, 123};
  auto downs = [] { return Seen([](std::uint32_t m) { return m == WM_KEYDOWN; }); };
  ASSERT_TRUE(PumpUntil([&] { return downs().size() >= expected.size(); }));
  std::vector<WPARAM> codes;
  for (const Got& g : downs()) {
    codes.push_back(g.wp);
    EXPECT_EQ(g.hwnd, hwnd);
  }
  EXPECT_EQ(codes, expected);
  // Translation gave the typing keys their characters.
  std::vector<WPARAM> chars;
  // Of the 14 keys only eight type something; arrows and function keys give no WM_CHAR. Letters
  // differ between the two lists: the key a is code 65 but character 97.
  for (const Got& g : Seen([](std::uint32_t m) { return m == WM_CHAR; })) chars.push_back(g.wp);
  EXPECT_EQ(chars, (std::vector<WPARAM>{8, 13, 27, 32, '0', '9', 'a', 'z'}));
}

TEST_F(SdlBackend, AltF4IsTheCloseCommand) {
  HWND hwnd = Make(200, 200, 100, 80);
  Xdo("mousemove 250 240");
  PumpFor(100);
  Xdo("key alt+F4");
  // Record passes the close command on to the default procedure, and the window's end is the sign
  // that it was carried out.
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  auto sys = Seen([](std::uint32_t m) { return m == WM_SYSCOMMAND; });
  ASSERT_FALSE(sys.empty());
  EXPECT_EQ(sys[0].wp, SC_CLOSE);
}

TEST_F(SdlBackend, ToolWindowHasNoTaskbarEntryAndCaptionsAreSeen) {
  Make(10, 10, 50, 50, 0, WS_EX_TOOLWINDOW, "quillet tool window");
  HWND normal = Make(100, 10, 50, 50, WS_SYSMENU, 0, "quillet reader window");
  SetWindowTextA(normal, "Sample Book - quillet");
  PumpFor(100);
  auto state = [](const std::string& name) {
    const std::string id = Shell("xdotool search --name '^" + name + "$' 2>/dev/null | head -1");
    if (id.empty()) return std::string("(no window)");
    return Shell("xprop -id " + id.substr(0, id.find('\n')) +
                 " _NET_WM_STATE _NET_WM_WINDOW_TYPE 2>/dev/null");
  };
  const std::string tool = state("quillet tool window");
  const std::string reader = state("Sample Book - quillet");
  EXPECT_NE(tool.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << tool;
  EXPECT_NE(reader.find("_NET_WM_STATE"), std::string::npos) << reader;  // the window exists
  EXPECT_EQ(reader.find("SKIP_TASKBAR"), std::string::npos) << reader;
}

TEST_F(SdlBackend, CaptionsInCodePage1252ReachTheDesktopAsUnicode) {
  HWND hwnd = Make(100, 10, 50, 50, WS_SYSMENU, 0, "quillet caption window");
  SetWindowTextA(hwnd, "Caf\xE9 na\xEFve \xFC - quillet");  // e acute, i and u diaeresis
  PumpFor(100);
  const std::string names = Shell(
      "xdotool search --name 'na.*ve .* - quillet$' 2>/dev/null | "
      "while read w; do xprop -id $w _NET_WM_NAME; done");
  EXPECT_NE(
      names.find("_NET_WM_NAME(UTF8_STRING) = \"Caf\xC3\xA9 na\xC3\xAFve \xC3\xBC - quillet\""),
      std::string::npos)
      << names;
}

TEST_F(SdlBackend, ClassIconShowsOurArtwork) {
  const std::uint32_t art[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  SetIconPixels("MAINICON", art, 2, 2);
  WindowClass wc;
  wc.proc = &Record;
  wc.icon = LoadIconA(ModuleInstance(), "MAINICON");
  wc.className = "SdlIconTest";
  RegisterClassA(wc);
  HWND hwnd = CreateWindowExA(0, "SdlIconTest", "quillet icon window", 0, 20, 20, 40, 40, nullptr,
                              nullptr, ModuleInstance(), nullptr);
  made_.push_back(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  PumpFor(100);
  const std::string id =
      Shell("xdotool search --name '^quillet icon window$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty());
  const std::string icon =
      Shell("xprop -id " + id.substr(0, id.find('\n')) + " _NET_WM_ICON 2>/dev/null");
  EXPECT_NE(icon.find("Icon (2 x 2)"), std::string::npos) << icon;
}

// Every size registered for an icon reaches the window's icon property.
TEST_F(SdlBackend, EveryIconSizeReachesTheWindow) {
  const std::uint32_t small[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  std::vector<std::uint32_t> large(9, 0xFF102030);
  SetIconPixels("SIZEDICON", small, 2, 2);
  SetIconPixels("SIZEDICON", large.data(), 3, 3);
  SetIconPixels("SIZEDICON", large.data(), 3, 3);  // the same size again replaces it
  WindowClass wc;
  wc.proc = &Record;
  wc.icon = LoadIconA(ModuleInstance(), "SIZEDICON");
  wc.className = "SdlSizedIconTest";
  RegisterClassA(wc);
  HWND hwnd = CreateWindowExA(0, "SdlSizedIconTest", "quillet sized icon window", 0, 20, 20, 40, 40,
                              nullptr, nullptr, ModuleInstance(), nullptr);
  made_.push_back(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  PumpFor(100);
  const std::string id =
      Shell("xdotool search --name '^quillet sized icon window$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty());
  const std::string icon =
      Shell("xprop -id " + id.substr(0, id.find('\n')) + " _NET_WM_ICON 2>/dev/null");
  EXPECT_NE(icon.find("Icon (2 x 2)"), std::string::npos) << icon;
  EXPECT_NE(icon.find("Icon (3 x 3)"), std::string::npos) << icon;
  EXPECT_EQ(icon.find("Icon (3 x 3)"), icon.rfind("Icon (3 x 3)")) << icon;
}

TEST_F(SdlBackend, NativeFocusMovesActivation) {
  HWND a = Make(10, 300, 60, 60, WS_SYSMENU, 0, "quillet focus a");
  HWND b = Make(100, 300, 60, 60, WS_SYSMENU, 0, "quillet focus b");
  ASSERT_EQ(GetActiveWindow(), b);
  const std::string id = Shell("xdotool search --name '^quillet focus a$' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty());
  // --sync makes xdotool wait until the X focus has changed; the program still has to pump to
  // learn of it.
  Xdo("windowfocus --sync " + id.substr(0, id.find('\n')));
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == a; }));
  auto activations = Seen([](std::uint32_t m) { return m == WM_ACTIVATE; });
  // Making b cleared the log, so only this change is in it: the old window is told first that it
  // lost activation, then the new one that it has it.
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].hwnd, b);
  EXPECT_EQ(activations[0].wp, WA_INACTIVE);
  EXPECT_EQ(activations[1].hwnd, a);
  EXPECT_EQ(activations[1].wp, WA_ACTIVE);
}

TEST_F(SdlBackend, ScreenMetricsAreTheDisplaysSize) {
  // The test expects a display of 1024 x 768; on a screen of another size it fails.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

// A framework window whose loop waits for real timers and native keys.
class TKeyWaiter : public TWin {
 public:
  int Ticks = 0;
  WPARAM Key = 0;
  // The window goes while the overrides still exist; in the base class's destructor they would no
  // longer be called.
  ~TKeyWaiter() override { Destroy(); }
  void TimerEvent(WPARAM) override {
    // Waiting for the second tick shows that the timer repeats, and the exact comparison sends the
    // key only once, however many ticks follow.
    if (++Ticks == 2) Shell("xdotool key Escape");
  }
  void KeyEvent(bool pressed, WPARAM key) override {
    if (!pressed) return;
    Key = key;
    Stop();
  }
};

TEST_F(SdlBackend, FrameworkLoopRunsOnNativeEventsAndTimers) {
  auto w = std::make_unique<TKeyWaiter>();
  w->Create();
  w->SetStyle(WS_SYSMENU);
  w->SetSize(120, 90);
  w->MoveTo(400, 300);
  w->Show();
  Xdo("mousemove 450 340");
  SetTimer(w->Handle, 1, 50, nullptr);
  // Run holds the test here until KeyEvent calls Stop, so timer and key must both work: the second
  // tick, after about 100 ms, sends the Escape that ends the loop.
  w->Run();
  EXPECT_GE(w->Ticks, 2);
  EXPECT_EQ(w->Key, static_cast<WPARAM>(VK_ESCAPE));
  w->Destroy();
}

// Dragging a borderless window as the reader does: capture on the press,
// then on every move, and on the release, place the window so the grabbed
// spot stays under the pointer (GetCursorPos in screen pixels minus the grab
// offset).
class TDragger : public TWin {
 public:
  bool Dragging = false;
  int DragX = 0, DragY = 0;
  ~TDragger() override { Destroy(); }
  void MouseButton(bool pressed, std::int32_t, int x, int y) override {
    if (pressed) {
      SetCapture(Handle);
      DragX = x;
      DragY = y;
    } else if (Dragging) {
      Follow();
      ReleaseCapture();
    }
    Dragging = pressed;
  }
  void MouseMove(int, int) override {
    if (Dragging) Follow();
  }

 private:
  void Follow() {
    Point p;
    GetCursorPos(&p);
    MoveTo(p.x - DragX, p.y - DragY);
  }
};

// A 100 x 80 window at (200, 200), held by the button at (20, 30) within.
std::unique_ptr<TDragger> GrabbedWindow() {
  auto w = std::make_unique<TDragger>();
  w->Create();
  w->SetStyle(WS_SYSMENU);
  w->SetSize(100, 80);
  w->MoveTo(200, 200);
  w->Show();
  PumpFor(100);
  Xdo("mousemove 220 230");
  PumpFor(100);
  Xdo("mousedown 1");
  EXPECT_TRUE(PumpUntil([&] { return w->Dragging; }));
  return w;
}

TEST_F(SdlBackend, DraggedWindowFollowsThePointerExactly) {
  auto w = GrabbedWindow();
  // Many small steps, fast, so that moves and pointer events cross.
  std::string steps;
  for (int i = 1; i <= 60; ++i)
    steps += "mousemove " + std::to_string(220 + 3 * i) + " " + std::to_string(230 + 2 * i) + " ";
  Xdo(steps + "mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return !w->Dragging; }));
  PumpFor(100);
  EXPECT_EQ(w->Left(), 200 + 180);
  EXPECT_EQ(w->Top(), 200 + 120);
  Point p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 350);
  w->Destroy();
}

// The window has followed the last step before the release comes, and the
// pointer has stood still since: SDL gives the release the coordinates of
// that step's motion, measured against the window's old place, which
// against the new place are one step further. The drag ends where the
// pointer is.
TEST_F(SdlBackend, AReleaseAfterTheWindowFollowedEndsWhereThePointerIs) {
  auto w = GrabbedWindow();
  Xdo("mousemove 240 240");
  ASSERT_TRUE(PumpUntil([&] { return w->Left() == 220; }));
  PumpFor(100);
  Xdo("mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return !w->Dragging; }));
  PumpFor(100);
  EXPECT_EQ(w->Left(), 220);
  EXPECT_EQ(w->Top(), 210);
  Point p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 240);
  EXPECT_EQ(p.y, 240);
  w->Destroy();
}

}  // namespace
