// The SDL backend's event pump: native events become input for the shared
// queue (positions in screen pixels, keys as virtual-key codes).
#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <climits>

#include "platform/common/queue.h"
#include "platform/common/windows.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// Native pixels to ours at the backend's scale (rounding towards minus
// infinity, so a block of n pixels maps to one pixel left of 0 too).
int Ours(int v) {
  const int n = Scale();
  return v >= 0 ? v / n : -((-v + n - 1) / n);
}

// The pointer in screen pixels: the window's native origin plus the event's
// window coordinates, in our pixels. SDL's global mouse state is not used
// while a button is held (it goes stale then).
Point ScreenPoint(HWND w, int x, int y) {
  const Point o =
      w->native ? w->native->origin : Point{w->rect.left * Scale(), w->rect.top * Scale()};
  return {Ours(o.x + x), Ours(o.y + y)};
}

// A window the program moved under a held button (PointerCheckDue): until
// the button is up, every pump asks X where the pointer is, since a step
// SDL dropped wakes nothing. Waits are kept short meanwhile.
std::uint32_t CheckPointerOf = 0;
constexpr std::uint32_t PointerCheckMs = 20;

// Where a button event happened on the screen. SDL gives a button event the
// window coordinates of the last motion it reported, measured against the
// window's place at that motion; once the program has moved the window
// under the held button (a drag), those coordinates against the new place
// are one pointer step off, so X is asked where the pointer is.
Point ButtonPoint(HWND w, const SDL_MouseButtonEvent& b) {
  Point now;
  if (CheckPointerOf == b.windowID && w->native && QueryPointer(w->native->window, &now))
    return {Ours(now.x), Ours(now.y)};
  return ScreenPoint(w, b.x, b.y);
}

// The last pointer position SDL reported, in the window coordinates of the
// window it was over: where the relative step of the next motion starts.
struct LastMotion {
  std::uint32_t window = 0;
  int x = 0, y = 0;
};
LastMotion LastSeen;
// A leaving motion has put the pointer where it really is; the leave event
// that follows must not replace that with SDL's global position, which can
// be stale (it is refreshed only by some kinds of pointer events).
bool PlacedByLeavingMotion = false;

// Leaving a window, SDL (on X) reports one more motion, with the crossing
// point pulled onto the window's edge, and then the leave event. That motion
// is no movement over the window: passing it on would wake whatever control
// sits on the edge. Its relative step still holds the true distance.
bool IsLeavingMotion(const SDL_MouseMotionEvent& m) {
  if (detail::InputButtonHeld()) return false;  // captured: positions are left as they are
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
  return next.type == SDL_WINDOWEVENT && next.window.event == SDL_WINDOWEVENT_LEAVE &&
         next.window.windowID == m.windowID;
}

void OnMotion(const SDL_MouseMotionEvent& m) {
  HWND w = WindowOfId(m.windowID);
  if (!w) return;
  int x = m.x, y = m.y;
  if (IsLeavingMotion(m)) {
    if (LastSeen.window == m.windowID) {
      x = LastSeen.x + m.xrel;
      y = LastSeen.y + m.yrel;
    }
    detail::InputPointerAt(ScreenPoint(w, x, y));
    PlacedByLeavingMotion = true;
  } else {
    detail::InputPointerMoved(w, ScreenPoint(w, x, y));
  }
  LastSeen = {m.windowID, x, y};
}

// The window we last asked the desktop to focus, and when (sdl_state.h).
struct FocusAsked {
  std::uint32_t window = 0;
  std::uint32_t since = 0;
};
FocusAsked Asked;

// Whether a native focus change is news to pass on, or a leftover of our own
// earlier requests still on its way.
bool FocusNewsCounts(const SDL_WindowEvent& e) {
  if (!Asked.window) return true;
  if (SDL_GetTicks() - Asked.since > FocusRequestMs) {
    Asked = {};
    return true;
  }
  if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED && e.windowID == Asked.window) {
    Asked = {};
    return true;
  }
  return false;
}

// A window that kept the keyboard when it went nowhere (FOCUS_LOST below).
// The request may come while the window cannot take it yet (a window
// manager that went away is still handing it back to the screen, and the
// server refuses the focus then): it is asked again with the window's next
// news (it is exposed once it is back) until the focus has come.
std::uint32_t ReclaimFocusOf = 0;

void ReclaimFocusIfDue(WindowRec& w, const SDL_WindowEvent& e) {
  if (!ReclaimFocusOf || e.windowID != ReclaimFocusOf) return;
  if (e.event == SDL_WINDOWEVENT_FOCUS_GAINED || !w.native) {
    ReclaimFocusOf = 0;
  } else if (e.event != SDL_WINDOWEVENT_FOCUS_LOST && FocusIsNowhere(w.native->window)) {
    backend::WindowRaised(w);
  }
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  HWND w = WindowOfId(e.windowID);
  if (!w) return;
  ReclaimFocusIfDue(*w, e);
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: detail::InputCloseRequest(w); break;
    case SDL_WINDOWEVENT_EXPOSED: PresentAll(*w); break;
    case SDL_WINDOWEVENT_SHOWN: SetIconSizes(*w); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (FocusNewsCounts(e)) detail::InputFocus(w, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (!FocusNewsCounts(e)) break;
      // The keyboard went to no window at all (a window manager that went
      // away leaves the focus to the pointer's root): our window keeps it
      // and asks for it again, or keys would go nowhere until a click.
      // Given to another window, it is lost as usual.
      if (w->native && FocusIsNowhere(w->native->window)) {
        ReclaimFocusOf = e.windowID;
        backend::WindowRaised(*w);
      } else {
        detail::InputFocus(w, false);
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (w->native) w->native->minimized = true;
      detail::InputMinimized(w, true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (w->native) w->native->minimized = false;
      detail::InputMinimized(w, false);
      PresentAll(*w);
      break;
    case SDL_WINDOWEVENT_MOVED:
      // Our own moves are not reported; this one is the window manager's.
      if (w->native && (w->native->origin.x != e.data1 || w->native->origin.y != e.data2)) {
        w->native->origin = {e.data1, e.data2};
        detail::InputMovedByWindowManager(w, {Ours(e.data1), Ours(e.data2)});
      }
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (PlacedByLeavingMotion) {
        PlacedByLeavingMotion = false;
      } else if (!detail::InputButtonHeld()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        detail::InputPointerAt({Ours(x), Ours(y)});
      }
      break;
    default: break;
  }
}

void OnEvent(const SDL_Event& e) {
  if (IsEndingEvent(e)) EndSessionNow();
  switch (e.type) {
    case SDL_MOUSEMOTION: OnMotion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                         : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                               : -1;
      HWND w = WindowOfId(e.button.windowID);
      if (w && button >= 0)
        detail::InputButton(w, ButtonPoint(w, e.button), button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const int vk = VirtualKeyFor(e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0))
        detail::InputKey(WindowOfId(e.key.windowID), vk, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      break;
    case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
    case SDL_QUIT:
      // The Wayland compositor gone ends the session as X's loss does;
      // else closing goes window by window.
      if (WaylandConnectionLost()) EndSessionNow();
      break;
    default: break;
  }
}

// True when the pointer was found somewhere the program did not know of.
bool CheckPointer() {
  HWND w = WindowOfId(CheckPointerOf);
  if (!w || !w->native || !detail::InputButtonHeld()) {
    CheckPointerOf = 0;
    return false;
  }
  Point now, known;
  if (!QueryPointer(w->native->window, &now) || !GetCursorPos(&known)) return false;
  now = {Ours(now.x), Ours(now.y)};  // X's screen pixels to ours
  if (now.x == known.x && now.y == known.y) return false;
  detail::InputPointerMoved(w, now);
  return true;
}

// The idle watch (SetIdleWatch).
struct IdleWatch {
  int fd = -1;
  void (*ready)() = nullptr;
};
IdleWatch Watch;

bool WatchReadable() {
  if (Watch.fd < 0 || !Watch.ready) return false;
  pollfd p{Watch.fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Idle means nothing in SDL's queue either: input already sent to us is
// taken before the watch is served. True when the watch was served or input
// reached our queue meanwhile (either way the wait is over).
bool ServeWatchIfIdle() {
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || !WatchReadable()) return false;
  if (CheckPointerOf && CheckPointer()) return true;  // a step SDL dropped: not idle yet
  Watch.ready();
  return true;
}

// A wait for input that also serves the watch: polled every millisecond,
// the watch looked at in between. Polling, not SDL's timed wait in short
// slices: that wait wakes itself with an event sent to one of the windows
// from a second display connection, and a test run once ended on X's error
// for an event sent to a window just destroyed, most likely one of those.
// The watch exists for tests only.
int WaitWatching(SDL_Event* e, std::uint32_t waitMs) {
  const std::uint32_t start = SDL_GetTicks();
  for (;;) {
    if (SDL_PollEvent(e)) return 1;
    if (ServeWatchIfIdle()) return -1;
    if (waitMs != backend::WaitForever && SDL_GetTicks() - start >= waitMs) return 0;
    SDL_Delay(1);
  }
}

}  // namespace

void PointerCheckDue(std::uint32_t windowId) { CheckPointerOf = windowId; }

void FocusRequested(std::uint32_t windowId) {
  // News already queued is older than this request too.
  detail::ForgetFocusNews();
  Asked = {windowId, SDL_GetTicks()};
}

void FocusRequestGone(std::uint32_t windowId) {
  if (Asked.window == windowId) Asked = {};
}

}  // namespace plat::sdl

namespace plat {

void SetIdleWatch(int fd, void (*ready)()) { sdl::Watch = {fd, fd >= 0 ? ready : nullptr}; }

}  // namespace plat

namespace plat::backend {

bool Pump(std::uint32_t waitMs) {
  if (!sdl::VideoReady()) {
    if (waitMs) SDL_Delay(std::min<std::uint32_t>(waitMs, 100));
    return waitMs != WaitForever && waitMs != 0;
  }
  if (sdl::CheckPointerOf) {
    if (sdl::CheckPointer()) return true;  // a move waits in the queue now
    if (sdl::CheckPointerOf) waitMs = std::min(waitMs, sdl::PointerCheckMs);
  }
  SDL_Event e;
  bool any = false;
  if (waitMs != 0 && sdl::Watch.ready) {
    // Called to wait: the program is idle.
    if (sdl::ServeWatchIfIdle()) return true;
    const int got = sdl::WaitWatching(&e, waitMs);
    if (got < 0) return true;
    if (got > 0) {
      sdl::OnEvent(e);
      any = true;
    } else {
      return true;
    }
  } else if (waitMs != 0) {
    const int got =
        waitMs == WaitForever
            ? SDL_WaitEvent(&e)
            : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::uint32_t>(waitMs, INT_MAX)));
    if (got) {
      sdl::OnEvent(e);
      any = true;
    } else if (waitMs != WaitForever) {
      return true;  // the wait ran out: a timer is due
    }
  }
  while (SDL_PollEvent(&e)) {
    sdl::OnEvent(e);
    any = true;
  }
  return any;
}

// A program polling in a loop gets the processor back for a moment.
void PollFoundNothing() { SDL_Delay(1); }

}  // namespace plat::backend
