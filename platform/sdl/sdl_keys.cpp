/*
 * Turns SDL key codes into virtual-key codes by trying the keypad's NumLock-off table first, then
 * the runs of consecutive codes, then a switch for single keys. Nothing is stored, so a result
 * depends on the arguments alone. A result of 0 means there is no code, and the event pump drops
 * such keys.
 */
#include "platform/sdl/sdl_keys.h"

#include <SDL.h>

#include "platform/api.h"

namespace plat::sdl {

namespace {

// The keypad's keys with NumLock off, 0 for the others.
int KeypadNavigation(std::int32_t sym) {
  switch (sym) {
    case SDLK_KP_8: return VK_UP;
    case SDLK_KP_2: return VK_DOWN;
    case SDLK_KP_4: return VK_LEFT;
    case SDLK_KP_6: return VK_RIGHT;
    case SDLK_KP_7: return VK_HOME;
    case SDLK_KP_1: return VK_END;
    case SDLK_KP_9: return VK_PRIOR;
    case SDLK_KP_3: return VK_NEXT;
    case SDLK_KP_0: return 45;  // Insert
    case SDLK_KP_5: return 12;  // Clear
    case SDLK_KP_PERIOD: return VK_DELETE;
    default: return 0;
  }
}

}  // namespace

int VirtualKeyFor(std::int32_t sym, bool numLock) {
  // Must come before the keypad range below, which would take the same keys as digits: SDLK_KP_8
  // gives VK_UP here but 104 there. Other keys get 0 and go on.
  if (!numLock)
    if (const int vk = KeypadNavigation(sym)) return vk;
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
  // SDL numbers the keypad 1 to 9 and then 0, so SDLK_KP_0 needs its own case below.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 97 + (sym - SDLK_KP_1);
  switch (sym) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    default: return 0;
  }
}

// An unknown name gives SDLK_UNKNOWN, which is 0.
std::int32_t KeycodeByName(const char* name) { return SDL_GetKeyFromName(name); }

}  // namespace plat::sdl
