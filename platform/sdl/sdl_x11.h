// What the SDL backend asks of X11 itself, through libX11 loaded at run
// time (dlopen): no link-time dependency, and on a desktop without X11 (or
// without the library) each call simply does nothing.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/common/windows.h"

namespace plat::sdl::x11 {

// The X resource text of the display SDL uses (for Xft.dpi); empty when
// there is none or no X11.
std::string Resources();

// Puts every size of the icon into the window's _NET_WM_ICON property (SDL
// sets one size only). False when the window is not an X11 window.
bool SetIcons(SDL_Window* window, const std::vector<detail::IconPixels>& sizes);

}  // namespace plat::sdl::x11
