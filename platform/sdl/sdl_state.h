// Shared state of the SDL backend: the native part of a window and the
// table from SDL window ids to our windows.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/api.h"
#include "platform/common/backend.h"

namespace plat::backend {

struct NativeWindow {
  SDL_Window* window = nullptr;
  std::uint32_t id = 0;
  bool tool = false;     // made as a tool window (no taskbar entry)
  bool shown = false;    // mapped on screen
  bool minimized = false;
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

}  // namespace plat::sdl
