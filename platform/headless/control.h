// Control of the headless backend, for tests and drivers: a virtual screen,
// a virtual pointer and keyboard, a virtual millisecond clock, and a view of
// the windows (placement, visibility, activation, pixels).
//
// Everything is deterministic. Input goes through the same shared code as the
// SDL backend's native events, so the messages are the ones the program gets
// on a desktop: WM_MOUSEMOVE/WM_xBUTTONDOWN/UP with unsigned 16-bit window
// coordinates, WM_LBUTTONDBLCLK for the second press of a double click,
// WM_KEYDOWN/UP (WM_SYSKEYDOWN/UP while Alt is held) with virtual-key codes.
//
// Clock: starts at StartTicks and moves only when told (SetClock,
// AdvanceClock, Advance), with two exceptions that keep programs from
// hanging: a PeekMessageA that finds nothing moves it on by 1 ms (so a busy
// loop waiting on GetTickCount ends), and GetMessageA with nothing to deliver
// follows the idle policy below.
//
// Idle policy, when GetMessageA would block (nothing posted, nothing to
// paint, no timer due):
//   1. An installed idle hook is called. It may inject input, post messages
//      or move the clock; returning true means "look again".
//   2. Without a hook, when a timer exists and the virtual time spent idle
//      since the last input, Advance or clock change is within the idle
//      limit (DefaultIdleLimitMs unless set), the clock moves to that timer.
//   3. Otherwise (the hook returned false, no timer, or the limit is spent)
//      the system close command (WM_SYSCOMMAND, SC_CLOSE) is posted to the
//      active window, or else the topmost one, that has not had one yet; each
//      window gets at most one.
//   4. When every window has had one (or none exists), the quit message is
//      posted, so GetMessageA returns false.
// A framework window that is sent the close command stops (the reader) or is
// destroyed by the default procedure, which ends its Run: a test or driver
// with nothing more to do ends deterministically.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/api.h"

namespace plat::headless {

inline constexpr std::uint32_t StartTicks = 1000000;  // as if the machine had been up a while
inline constexpr std::uint32_t DefaultIdleLimitMs = 60000;

// Forgets every window, class, message, timer, pointer and key state without
// sending any message; resets the clock, the screen (1024 x 768), the idle
// hook and limit. Window objects of a previous test must be gone already.
void Reset();

void SetScreenSize(int width, int height);
// Where the virtual display sits on the desktop (its top-left corner).
void SetScreenOrigin(int x, int y);

// ---- Clock -----------------------------------------------------------------
std::uint32_t Now();
void SetClock(std::uint32_t ms);
// Moves the clock only; due timers then wait in the queue (one message per
// timer, however many periods passed).
void AdvanceClock(std::uint32_t ms);
// Runs the program for ms of virtual time from outside any message loop:
// delivers (translates and dispatches) everything waiting, then moves the
// clock from timer to timer, delivering at each step, up to now + ms.
void Advance(std::uint32_t ms);
// Delivers everything waiting now (Advance(0)).
void Deliver();

// ---- Pointer and keyboard --------------------------------------------------
// Screen coordinates. Each call queues the messages at once; deliver them
// with Deliver/Advance or a running message loop.
void MovePointer(int x, int y);
void PressButton(int button = 0);  // 0 left, 1 right, at the pointer
void ReleaseButton(int button = 0);
void Click(int x, int y, int button = 0);        // move, press, release
void DoubleClick(int x, int y, int button = 0);  // move, press, release, press, release
Point Pointer();
void KeyDown(int virtualKey);
void KeyUp(int virtualKey);
void TypeKey(int virtualKey);  // down, then up

// ---- Windows ---------------------------------------------------------------
struct WindowView {
  Rect rect;
  bool visible = false;
  bool minimized = false;
  bool active = false;
  bool toolWindow = false;  // extended style 0x80: no taskbar entry
  bool needsPaint = false;  // an update region waits
  std::string caption;
  std::uint32_t style = 0, exStyle = 0;
};
// False for a handle that is not a live window.
bool Inspect(HWND w, WindowView* view);
std::vector<HWND> LiveWindows();  // topmost first
// What the window's drag test (SetWindowDragTest) says of a left press at
// (x, y), window coordinates: whether a desktop that moves windows itself
// would start its move there. False without a test.
bool DesktopWouldDrag(HWND w, int x, int y);
// A window's own pixels (0x00RRGGBB), window coordinates; 0 outside.
std::uint32_t WindowPixel(HWND w, int x, int y);
// All of a window's own pixels, top row first (empty for no such window).
std::vector<std::uint32_t> WindowPixels(HWND w);
// The same into `into`, whose memory is reused when it is large enough.
void CopyWindowPixels(HWND w, std::vector<std::uint32_t>& into);
// What the screen shows: showing windows composed in z-order over black.
std::uint32_t ScreenPixel(int x, int y);
std::vector<std::uint32_t> ScreenPixels();  // width*height, top row first

enum class CursorShape { None, Arrow, Hand };
CursorShape Cursor();

// ---- Idle ------------------------------------------------------------------
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);  // empty: none
void SetIdleLimit(std::uint32_t ms);
// For hooks: moves the clock to the next due timer but not beyond `until`.
// Returns false (and moves nothing) when the clock is already at `until`.
bool AdvanceTowards(std::uint32_t until);

}  // namespace plat::headless
