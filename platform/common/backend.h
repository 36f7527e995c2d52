// What each backend (SDL, headless) provides to the shared windowing code,
// and what the shared code offers the backends for feeding input in. The
// backend is chosen at link time: each backend library defines these.
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace plat::backend {

// Backend data of one window; defined by the backend.
struct NativeWindow;
struct NativeDeleter {
  void operator()(NativeWindow* n) const;
};

inline constexpr std::uint32_t WaitForever = 0xFFFFFFFFu;

// Window life and looks. Each is called after the window record changed.
void WindowCreated(WindowRec& w);
void WindowDestroyed(WindowRec& w);  // the record stays; its native part goes
void WindowPlaced(WindowRec& w);     // rect changed
void WindowShown(WindowRec& w);      // visible or minimized changed
void WindowRaised(WindowRec& w);     // activated / brought to the front
void WindowStyled(WindowRec& w);     // style or extended style changed
void WindowCaptioned(WindowRec& w);
void WindowClassed(WindowRec& w);     // the application class changed
void WindowDragTested(WindowRec& w);  // the drag test (SetWindowDragTest) changed
void WindowPixelsChanged(WindowRec& w, const Rect& changed);  // clipped to the window

void CursorChanged(HCURSOR c);
void CaptureChanged(HWND capture);  // null: released

// Turns pending native events into input (see the Input* calls below),
// waiting up to waitMs (WaitForever, or 0 for a poll) for something to
// happen. Returns whether anything arrived or the wait made progress.
// Never calls a window procedure.
bool Pump(std::uint32_t waitMs);
// A PeekMessageA from the program found nothing: the program may be polling.
void PollFoundNothing();

std::uint32_t Now();   // milliseconds
Size Screen();         // the primary display's size
Point ScreenOrigin();  // and its top-left corner on the desktop

}  // namespace plat::backend

namespace plat::detail {

// ---- Input, fed by the backends (never calls a window procedure) ---------
// `over` is the window the native system reports under the pointer, or null
// to look it up by position among the visible windows. Positions in screen
// pixels. Capture, double clicks, packing and activation are done here, once
// for both backends.
void InputPointerMoved(HWND over, Point screen);
// The pointer is known to be at a screen position (no message).
void InputPointerAt(Point screen);
// Whether the program believes a mouse button is held.
bool InputButtonHeld();
void InputButton(HWND over, Point screen, int button, bool pressed);  // 0 left, 1 right
// `focus` is the window the native system gives the key to, used only when
// no window of ours is active.
void InputKey(HWND focus, int virtualKey, bool pressed, bool autoRepeat);
void InputCloseRequest(HWND w);               // window manager's close: SC_CLOSE
void InputFocus(HWND w, bool gained);         // native keyboard focus moved
void InputMinimized(HWND w, bool minimized);  // the window manager (un)minimised it
void InputMovedByWindowManager(HWND w, Point topLeft);
// The session ends (WM_ENDSESSION, api.h): sent to every live window, topmost
// first. The backend ends the process once this returns.
void InputSessionEnding();
// Forget the pointer's buttons and keys (after a reset).
void ResetInputState();

}  // namespace plat::detail
