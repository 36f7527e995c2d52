// Whether the Wayland compositor offers an input seat. SDL's Wayland driver
// takes a seat for granted: under a compositor without one (a headless or
// kiosk compositor with no input devices) it dereferences the missing seat
// while it sets up the mouse and the program dies of SIGSEGV without a word.
// So the compositor's globals are read here first, through
// libwayland-client loaded at run time (SDL loads the same copy): without a
// seat the backend uses X11 where there is a display, else says why there
// is no window.
#include <cstdint>
#include <cstring>

#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// The registry's events as libwayland-client calls them (the layout of
// struct wl_registry_listener).
struct RegistryListener {
  void (*global)(void* data, void* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version);
  void (*globalRemove)(void* data, void* registry, std::uint32_t name);
};

void OnGlobal(void* data, void*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, void*, std::uint32_t) {}

constexpr std::uint32_t GetRegistryRequest = 1;  // wl_display.get_registry

}  // namespace

SeatAnswer WaylandSeat() {
  SharedLibrary lib = SharedLibrary::Open("libwayland-client.so.0");
  void* (*connect)(const char*) = nullptr;
  void (*disconnect)(void*) = nullptr;
  int (*roundtrip)(void*) = nullptr;
  void* (*constructor)(void*, std::uint32_t, const void*, ...) = nullptr;
  int (*addListener)(void*, void (**)(void), void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void* registryInterface = nullptr;  // a data symbol: the interface's description
  const bool bound =
      lib.Bind("wl_display_connect", connect) && lib.Bind("wl_display_disconnect", disconnect) &&
      lib.Bind("wl_display_roundtrip", roundtrip) &&
      lib.Bind("wl_proxy_marshal_constructor", constructor) &&
      lib.Bind("wl_proxy_add_listener", addListener) && lib.Bind("wl_proxy_destroy", destroy) &&
      lib.Bind("wl_registry_interface", registryInterface);
  SeatAnswer answer = SeatAnswer::Unknown;
  void* display = bound ? connect(nullptr) : nullptr;
  if (display) {
    static const RegistryListener listener = {OnGlobal, OnGlobalRemove};
    bool seat = false;
    if (void* registry = constructor(display, GetRegistryRequest, registryInterface, nullptr)) {
      addListener(registry,
                  reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)),
                  &seat);
      if (roundtrip(display) >= 0) answer = seat ? SeatAnswer::Present : SeatAnswer::Missing;
      destroy(registry);
    }
    disconnect(display);
  }
  return answer;  // the library stays: SDL uses the same copy
}

}  // namespace plat::sdl
