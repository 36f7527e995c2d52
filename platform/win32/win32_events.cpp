// The Windows backend's event pump: the system's messages to our native
// windows become input for the shared queue (positions in screen pixels;
// the system's virtual-key codes are ours already).
#include <algorithm>

#include "platform/common/queue.h"
#include "platform/win32/win32_state.h"

namespace plat::win32 {

namespace {

Point ScreenPoint(::HWND native, ::LPARAM lp) {
  POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  ::ClientToScreen(native, &p);
  return {Ours(p.x), Ours(p.y)};
}

// Asks for WM_MOUSELEAVE once the pointer leaves the window.
void TrackLeave(::HWND native) {
  TRACKMOUSEEVENT t{};
  t.cbSize = sizeof t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = native;
  ::TrackMouseEvent(&t);
}

// The session ends (log off, shut down): the system ends the process once
// WM_ENDSESSION returns, so the windows are destroyed here and now, the
// reader storing its page as it does when it is closed. The one place the
// backend calls window procedures: there is no later.
void EndSession() {
  std::vector<HWND> windows = detail::Windows().zOrder;
  for (HWND w : windows)
    if (detail::Live(w) && !w->parent) DestroyWindow(w);
}

bool Key(HWND w, ::WPARAM wp, ::LPARAM lp, bool pressed) {
  if (wp > 0xFF) return false;
  const bool repeat = pressed && (lp & (1 << 30)) != 0;
  detail::InputKey(w, static_cast<int>(wp), pressed, repeat);
  return true;
}

}  // namespace

LRESULT CALLBACK NativeProc(::HWND hwnd, UINT msg, ::WPARAM wp, ::LPARAM lp) {
  HWND w = WindowOf(hwnd);
  if (!w) return ::DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      TrackLeave(hwnd);
      detail::InputPointerMoved(w, ScreenPoint(hwnd, lp));
      return 0;
    case WM_MOUSELEAVE:
      if (!detail::InputButtonHeld()) {
        POINT p;
        if (::GetCursorPos(&p)) detail::InputPointerAt({Ours(p.x), Ours(p.y)});
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      const int button = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ? 0 : 1;
      const bool pressed = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
      detail::InputButton(w, ScreenPoint(hwnd, lp), button, pressed);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP: Key(w, wp, lp, msg == WM_KEYDOWN); return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Alt and F10 come this way; the system's own meaning (Alt+F4 closes)
      // stays.
      Key(w, wp, lp, msg == WM_SYSKEYDOWN);
      return ::DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SYSCHAR: return 0;  // no beep for Alt with a letter
    case WM_CLOSE: detail::InputCloseRequest(w); return 0;
    case WM_SETFOCUS: detail::InputFocus(w, true); return 0;
    case WM_KILLFOCUS: detail::InputFocus(w, false); return 0;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED && w->native && !w->native->minimized) {
        w->native->minimized = true;
        detail::InputMinimized(w, true);
      } else if (wp == SIZE_RESTORED && w->native && w->native->minimized) {
        w->native->minimized = false;
        detail::InputMinimized(w, false);
        Present(*w, {0, 0, w->Width(), w->Height()});
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        backend::CursorChanged(GetCursor());
        return TRUE;
      }
      break;
    case WM_ERASEBKGND: return 1;  // every pixel comes from the backing store
    case WM_PAINT: {
      PAINTSTRUCT ps;
      ::HDC dc = ::BeginPaint(hwnd, &ps);
      if (dc) {
        const int s = Scale();
        Present(*w,
                {ps.rcPaint.left / s, ps.rcPaint.top / s, (ps.rcPaint.right + s - 1) / s,
                 (ps.rcPaint.bottom + s - 1) / s},
                dc);
      }
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wp) EndSession();
      return 0;
    case WM_DPICHANGED:
      // The scale is chosen once, at start; the window keeps its size.
      return 0;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace plat::win32

namespace plat::backend {

bool Pump(std::uint32_t waitMs) {
  MSG m;
  bool any = false;
  if (waitMs != 0 && !::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    // Idle: the control listener, when there is one, is served now, or
    // ends the wait when a connection comes.
    HANDLE control = win32::ControlEvent();
    if (control && ::WaitForSingleObject(control, 0) == WAIT_OBJECT_0 && win32::ServeControl())
      return true;
    const DWORD wait = waitMs == WaitForever ? INFINITE : waitMs;
    const DWORD woke = ::MsgWaitForMultipleObjectsEx(control ? 1 : 0, control ? &control : nullptr,
                                                     wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_TIMEOUT) return true;  // the wait ran out: a timer is due
    if (control && woke == WAIT_OBJECT_0) {
      // Input that came meanwhile goes first: idle no more.
      if (!::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) win32::ServeControl();
      return true;
    }
  }
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;  // the program's quit is the shared queue's
    ::DispatchMessageW(&m);
    any = true;
  }
  return any;
}

// A program polling in a loop gets the processor back for a moment.
void PollFoundNothing() { ::Sleep(1); }

}  // namespace plat::backend
