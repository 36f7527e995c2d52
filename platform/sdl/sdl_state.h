// Shared state of the SDL backend: the native part of a window and the
// table from SDL window ids to our windows.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/common/backend.h"
#include "platform/common/windows.h"
#include "platform/shared_library.h"

namespace plat::backend {

struct NativeWindow {
  SDL_Window* window = nullptr;
  std::uint32_t id = 0;
  bool tool = false;       // made as a tool window (no taskbar entry)
  bool shown = false;      // mapped on screen
  bool minimized = false;  // as the desktop last said
  // Where the native window is, in native pixels, as the events now being
  // read saw it. Moves we make drain the events read so far first, so a
  // pointer position is always this origin plus the event's window
  // coordinates (then divided by the scale).
  Point origin;
};

}  // namespace plat::backend

namespace plat::sdl {

// Starts SDL's video part once; false when there is no display
// (sdl_video.cpp; WindowSystemAvailable then says why).
bool VideoReady();
// Whether the video part runs on SDL's driver of that name ("x11",
// "wayland"); false before it has started.
inline bool VideoDriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string_view(driver) == name;
}
// What the rest of the backend sets up once the video part has started:
// the scale (sdl_windows.cpp).
void VideoStarted();
HWND WindowOfId(std::uint32_t id);
// One of the program's native windows, or null while there is none.
SDL_Window* AnyNativeWindow();
// Puts a rectangle of the window's backing store on screen.
void Present(WindowRec& w, const Rect& r);
void PresentAll(WindowRec& w);
// SDL gives the desktop one size of the icon, and sets it again as the
// window is mapped; this puts every size into the X11 property (called on
// the shown event).
void SetIconSizes(WindowRec& w);
// Gives the native window a hit test that asks the record's drag test, on
// Wayland only (sdl_wayland_move.cpp); called as the native window is made
// and when the test changes.
void SyncDragTest(WindowRec& w);
// Writes the window's title properties on X (sdl_x11.cpp).
void SetNativeTitle(SDL_Window* window, const std::string& utf8);
// Whether X has given the keyboard to no window (None, or the pointer's
// root); false elsewhere (sdl_x11.cpp).
bool FocusIsNowhere(SDL_Window* window);
// Writes WM_CLASS (name and class both name) when name is not empty; SDL
// writes its own, the program's file name, as it makes the window.
void SetNativeClass(SDL_Window* window, const std::string& name);
// Where the pointer is on the screen now, asked of X; false elsewhere.
bool QueryPointer(SDL_Window* window, Point* screen);
// The program moved a window while a button is held: the pointer's next
// step may never be reported (sdl_x11.cpp), so the next pump asks X.
void PointerCheckDue(std::uint32_t windowId);

// Activation that we asked the desktop for: native focus news that comes
// before the window we asked for reports its focus is a leftover of earlier
// requests and is not passed on (it would take activation from a window
// that has just got it). Cleared by that window's focus, by its going, or
// after FocusRequestMs when the desktop never answers.
inline constexpr std::uint32_t FocusRequestMs = 1000;
void FocusRequested(std::uint32_t windowId);
void FocusRequestGone(std::uint32_t windowId);
// The libX11 SDL has loaded; empty with another video driver or no X.
const SharedLibrary& LoadedXlib();
// Installs the X error handlers (sdl_x11_errors.cpp): a failed request is
// said once on standard error and the program carries on; a broken
// connection ends the session (EndSessionNow). Called once SDL's X11 video
// part has started, after SDL has set its own.
void WatchXErrors();
// The session ends under the program (a signal, the display gone): every
// window hears of it (WM_ENDSESSION), then the process ends with status 0
// (sdl_endings.cpp).
[[noreturn]] void EndSessionNow();
// SIGTERM and SIGHUP end the session at the next event pump: the signal
// becomes an event of this type (sdl_endings.cpp).
void WatchEndingSignals();
bool IsEndingEvent(const SDL_Event& e);
// Whether the Wayland compositor SDL would reach offers an input seat
// (sdl_wayland_seat.cpp): Unknown when no compositor answers or the library
// is missing (SDL then says so itself).
enum class SeatAnswer { Unknown, Present, Missing };
SeatAnswer WaylandSeat();
// Whether SDL's Wayland connection has broken (the compositor gone): SDL
// then sends SDL_QUIT, which otherwise means the last window was closed
// (sdl_wayland_loss.cpp). False under any other driver.
bool WaylandConnectionLost();
// The primary monitor in native pixels as the X server reports monitors
// (sdl_x11_monitors.cpp); false without X or when it reports none.
bool XPrimaryMonitor(SDL_Rect* out);
// The primary display in native pixels: that monitor when X reports one,
// else SDL's display 0 (sdl_windows.cpp).
bool PrimaryBounds(SDL_Rect* out);
// The X resource text of the display (for Xft.dpi), through a connection
// of our own; empty without X (sdl_x11.cpp).
std::string XResources();
// Puts every size of an icon into the window's _NET_WM_ICON property (SDL
// sets one size only); false when the window is not an X window.
bool SetNativeIcons(SDL_Window* window, const std::vector<detail::IconPixels>& sizes);

}  // namespace plat::sdl
