// The headless backend: no native windows, a virtual clock and screen, and
// the idle policy that keeps GetMessageA from blocking for ever.
#include "platform/headless/headless_state.h"

#include <algorithm>

#include "platform/common/backend.h"
#include "platform/common/queue.h"
#include "platform/common/windows.h"

namespace plat::headless {

State& TheState() {
  static State state;
  return state;
}

namespace {

// Step 3 and 4 of the idle policy.
void RequestClose() {
  auto& t = detail::Windows();
  HWND target = nullptr;
  if (WindowRec* a = detail::Live(t.active); a && !a->closeRequested) target = a;
  if (!target)
    for (HWND w : t.zOrder)
      if (!w->closeRequested && !w->destroying) {
        target = w;
        break;
      }
  if (!target) {
    detail::PostQuit(0);
    return;
  }
  target->closeRequested = true;
  detail::Post(target, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace

}  // namespace plat::headless

namespace plat::backend {

using headless::TheState;

struct NativeWindow {};
void NativeDeleter::operator()(NativeWindow* n) const { delete n; }

void WindowCreated(WindowRec&) {}
void WindowDestroyed(WindowRec&) {}
void WindowPlaced(WindowRec&) {}
void WindowShown(WindowRec&) {}
void WindowRaised(WindowRec&) {}
void WindowStyled(WindowRec&) {}
void WindowCaptioned(WindowRec&) {}
void WindowClassed(WindowRec&) {}
void WindowDragTested(WindowRec&) {}  // kept for DesktopWouldDrag (control.h)
void WindowPixelsChanged(WindowRec&, const Rect&) {}
void CursorChanged(HCURSOR) {}
void CaptureChanged(HWND) {}

bool Pump(std::uint32_t waitMs) {
  if (waitMs == 0) return false;
  headless::State& s = TheState();
  if (s.hook) {
    // A copy: the hook may replace itself.
    headless::IdleHook hook = s.hook;
    if (hook()) {
      s.idleSpent = 0;
      return true;
    }
  } else if (waitMs != WaitForever && s.idleSpent + waitMs <= s.idleLimit) {
    s.clock += waitMs;
    s.idleSpent += waitMs;
    return true;
  }
  headless::RequestClose();
  return true;
}

void PollFoundNothing() { TheState().clock += 1; }

std::uint32_t Now() { return TheState().clock; }

Size Screen() { return TheState().screen; }

Point ScreenOrigin() { return TheState().screenOrigin; }

}  // namespace plat::backend

namespace plat {

// The headless backend's idle hook serves its tools; there is nothing to watch.
void SetIdleWatch(int, void (*)()) {}

bool WindowSystemAvailable(std::string&) { return true; }  // the virtual screen is always there
void PlanLargestWindow(int, int) {}  // the virtual screen shows every pixel as one

}  // namespace plat
