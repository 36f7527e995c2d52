// Shared state of the SDL backend: the native part of a window and the
// table from SDL window ids to our windows.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/common/backend.h"
#include "platform/common/windows.h"

namespace plat::backend {

struct NativeWindow {
  SDL_Window* window = nullptr;
  std::uint32_t id = 0;
  bool tool = false;     // made as a tool window (no taskbar entry)
  bool shown = false;    // mapped on screen
  bool minimized = false;  // as the desktop last said
  // Where the native window is, in native pixels, as the events now being
  // read saw it. Moves we make drain the events read so far first, so a
  // pointer position is always this origin plus the event's window
  // coordinates (then divided by the scale).
  Point origin;
};

}  // namespace plat::backend

namespace plat::sdl {

// Starts SDL's video part once; false when there is no display.
bool VideoReady();
HWND WindowOfId(std::uint32_t id);
// Puts a rectangle of the window's backing store on screen.
void Present(WindowRec& w, const Rect& r);
void PresentAll(WindowRec& w);
// SDL gives the desktop one size of the icon, and sets it again as the
// window is mapped; this puts every size into the X11 property (called on
// the shown event).
void SetIconSizes(WindowRec& w);
// Writes the window's title properties on X (sdl_x11.cpp).
void SetNativeTitle(SDL_Window* window, const std::string& utf8);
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
// The X resource text of the display (for Xft.dpi), through a connection
// of our own; empty without X (sdl_x11.cpp).
std::string XResources();
// Puts every size of an icon into the window's _NET_WM_ICON property (SDL
// sets one size only); false when the window is not an X window.
bool SetNativeIcons(SDL_Window* window, const std::vector<detail::IconPixels>& sizes);

}  // namespace plat::sdl
