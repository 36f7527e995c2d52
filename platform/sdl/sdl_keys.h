// Key translation of the SDL backend: SDL key codes (which follow the
// keyboard layout) to the virtual-key codes the program's handlers read.
#pragma once

#include <cstdint>

namespace plat::sdl {

// 0 for keys the program has no code for.
int VirtualKeyFor(std::int32_t sdlKeycode);
// SDL's key code for one of its key names ("Backspace", "F12", "A"), so
// tests can name keys without SDL's headers.
std::int32_t KeycodeByName(const char* name);

}  // namespace plat::sdl
