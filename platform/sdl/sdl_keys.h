// Key translation of the SDL backend: SDL key codes (which follow the
// keyboard layout) to the virtual-key codes the program's handlers read.
#pragma once

#include <cstdint>

namespace plat::sdl {

// 0 for keys the program has no code for. With NumLock off the keypad's
// digit keys are the navigation keys printed under the digits (8 Up, 2 Down,
// 4 Left, 6 Right, 7 Home, 1 End, 9 Page Up, 3 Page Down, 0 Insert, 5 Clear,
// the point Delete), as on any desktop; with it on, they are the keypad digits.
int VirtualKeyFor(std::int32_t sdlKeycode, bool numLock = true);
// SDL's key code for one of its key names ("Backspace", "F12", "A"), so
// tests can name keys without SDL's headers.
std::int32_t KeycodeByName(const char* name);

}  // namespace plat::sdl
