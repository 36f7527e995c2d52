// The headless backend's own promises: the virtual screen, what it shows,
// and the idle policy that keeps GetMessageA from blocking.
#include <gtest/gtest.h>

#include "platform/api.h"
#include "platform/common/seams.h"
#include "platform/headless/control.h"
#include "tests/platform/recorder.h"

using namespace plat;
namespace hl = plat::headless;

namespace {

// Checks the virtual screen, the backing stores and the idle rules of the headless backend. Each
// test starts from hl::Reset, an empty message log and a registered recording class, then drives
// windows through the ordinary calls and looks at them through hl. Time is virtual: GetMessageA
// moves the clock on to the next timer instead of sleeping, and at the idle limit it asks windows
// to close, so a message loop ends.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    Log().clear();
    RegisterRecordingClass();
  }
  void TearDown() override { hl::Reset(); }

  // Writes straight into the backing store, with no paint message involved.
  static void Fill(HWND w, std::uint32_t v) {
    detail::WindowPixels p = detail::WindowBackingStore(w);
    ASSERT_NE(p.pixels, nullptr);
    std::fill(p.pixels, p.pixels + static_cast<std::size_t>(p.width) * p.height, v);
  }
};

TEST_F(Headless, ScreenShowsShowingWindowsInZOrder) {
  hl::SetScreenSize(200, 100);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 200);
  EXPECT_EQ(detail::ScreenSize().cy, 100);
  HWND low = MakeWindow(10, 10, 50, 50);
  HWND high = MakeWindow(40, 40, 50, 50);
  HWND hidden = MakeWindow(0, 0, 20, 20, false);
  Fill(low, 0x111111);
  Fill(high, 0x222222);
  Fill(hidden, 0x333333);
  // The low window covers 10 to 59 and the high one 40 to 89 on both axes, so (45, 45) lies in
  // both and shows which is on top. The hidden window also covers (5, 5) and (15, 15) but must not
  // show.
  EXPECT_EQ(hl::ScreenPixel(5, 5), 0u);
  EXPECT_EQ(hl::ScreenPixel(15, 15), 0x111111u);
  EXPECT_EQ(hl::ScreenPixel(45, 45), 0x222222u);
  EXPECT_EQ(hl::LiveWindows(), (std::vector<HWND>{hidden, high, low}));  // newest on top
  SetForegroundWindow(low);
  EXPECT_EQ(hl::ScreenPixel(45, 45), 0x111111u);
  const auto all = hl::ScreenPixels();
  ASSERT_EQ(all.size(), 200u * 100u);
  EXPECT_EQ(all[45 * 200 + 45], 0x111111u);
  EXPECT_EQ(all[85 * 200 + 85], 0x222222u);
  ShowWindow(low, SW_MINIMIZE);
  EXPECT_EQ(hl::ScreenPixel(15, 15), 0u);
}

TEST_F(Headless, BackingStoreKeepsItsContentsWhenResized) {
  HWND w = MakeWindow(0, 0, 4, 3);
  Fill(w, 0xABCDEF);
  // Grows the width from 4 to 6 and cuts the height from 3 to 2, so both directions are tried at
  // once.
  MoveWindow(w, 0, 0, 6, 2, true);
  detail::WindowPixels p = detail::WindowBackingStore(w);
  ASSERT_EQ(p.width, 6);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(hl::WindowPixel(w, 3, 1), 0xABCDEFu);
  EXPECT_EQ(hl::WindowPixel(w, 4, 1), 0u);  // new pixels are black
  DestroyWindow(w);
  EXPECT_EQ(detail::WindowBackingStore(w).pixels, nullptr);
}

TEST_F(Headless, IdleWithoutWindowsEndsWithTheQuitMessage) {
  Message m;
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 0u);
}

TEST_F(Headless, IdleWithoutHookWaitsForTimersUpToTheLimitThenAsksToClose) {
  HWND w = MakeWindow(0, 0, 10, 10);
  hl::Deliver();
  SetTimer(w, 1, 50, nullptr);
  hl::SetIdleLimit(200);
  const std::uint32_t start = GetTickCount();
  int ticks = 0;
  Message m;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER) ++ticks;
    DispatchMessageA(&m);  // the close command destroys the window
    if (!IsWindow(w)) break;
  }
  // Ticks fall at 50, 100, 150 and 200; the one at the limit itself still arrives before the close
  // request.
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(GetTickCount(), start + 200);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));  // nothing left: quit
}

TEST_F(Headless, CloseRequestsGoToTheActiveWindowFirstAndOnceEach) {
  HWND a = MakeWindow(0, 0, 10, 10);
  HWND b = MakeWindow(20, 0, 10, 10);
  // The newer window b would otherwise be the active one, so this call makes the expected order
  // differ from the stacking order.
  SetActiveWindow(a);
  hl::Deliver();
  // The requests are not dispatched, so each window ignores its own.
  std::vector<HWND> asked;
  Message m;
  while (GetMessageA(&m, nullptr, 0, 0))
    if (m.message == WM_SYSCOMMAND) asked.push_back(m.hwnd);  // not dispatched
  EXPECT_EQ(asked, (std::vector<HWND>{a, b}));
}

TEST_F(Headless, ResetForgetsWindowsWithoutMessages) {
  HWND w = MakeWindow(0, 0, 10, 10);
  hl::Deliver();
  Log().clear();
  hl::Reset();
  // An empty log shows that no destroy messages were sent.
  EXPECT_TRUE(Log().empty());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetTickCount(), hl::StartTicks);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

}  // namespace
