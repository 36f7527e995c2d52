// Whether the Wayland connection has broken. SDL's Wayland driver, when the
// compositor goes away (or refuses a request), puts a single SDL_QUIT into
// the queue and carries on without a display; SDL_QUIT also comes when the
// last window is closed, which goes window by window. The connection's own
// error tells the two apart: libwayland-client keeps it once it is set.
// Our headers first: the X11 header SDL_syswm.h brings in has macros that
// would spoil their names.
#include "platform/sdl/sdl_state.h"

#include <SDL_syswm.h>

namespace plat::sdl {

bool WaylandConnectionLost() {
  if (!VideoDriverIs("wayland")) return false;
  SDL_Window* window = AnyNativeWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
    return false;
  // SDL has loaded the library: this takes the same copy.
  static const SharedLibrary lib =
      SharedLibrary::Open("libwayland-client.so.0", SharedLibrary::Mode::AlreadyLoaded);
  int (*getError)(wl_display*) = nullptr;
  return lib.Bind("wl_display_get_error", getError) && getError(info.info.wl.display) != 0;
}

}  // namespace plat::sdl
