// Whether the Wayland compositor offers an input seat. SDL's Wayland driver
// takes a seat for granted: under a compositor without one (a headless or
// kiosk compositor with no input devices) it dereferences the missing seat
// while it sets up the mouse and the program dies of SIGSEGV without a word.
// So the compositor's globals are read here first, through
// libwayland-client loaded at run time (SDL loads the same copy): without a
// seat the backend uses X11 where there is a display, else says why there
// is no window.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// The registry's events as libwayland-client calls them (the layout of
// struct wl_registry_listener).
struct RegistryListener {
  void (*global)(void* data, void* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void (*globalRemove)(void* data, void* registry, std::uint32_t name);
};

void OnGlobal(void* data, void*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, void*, std::uint32_t) {}

constexpr std::uint32_t GetRegistryRequest = 1;  // wl_display.get_registry

}  // namespace

SeatAnswer WaylandSeat() {
  void* lib = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) return SeatAnswer::Unknown;
  using Connect = void* (*)(const char*);
  using Disconnect = void (*)(void*);
  using Roundtrip = int (*)(void*);
  using Constructor = void* (*)(void*, std::uint32_t, const void*, ...);
  using AddListener = int (*)(void*, void (**)(void), void*);
  using Destroy = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(lib, "wl_display_connect"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "wl_display_disconnect"));
  auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(lib, "wl_display_roundtrip"));
  auto constructor = reinterpret_cast<Constructor>(dlsym(lib, "wl_proxy_marshal_constructor"));
  auto addListener = reinterpret_cast<AddListener>(dlsym(lib, "wl_proxy_add_listener"));
  auto destroy = reinterpret_cast<Destroy>(dlsym(lib, "wl_proxy_destroy"));
  const void* registryInterface = dlsym(lib, "wl_registry_interface");
  SeatAnswer answer = SeatAnswer::Unknown;
  void* display = connect && disconnect && roundtrip && constructor && addListener && destroy && registryInterface
                      ? connect(nullptr)
                      : nullptr;
  if (display) {
    static const RegistryListener listener = {OnGlobal, OnGlobalRemove};
    bool seat = false;
    if (void* registry = constructor(display, GetRegistryRequest, registryInterface, nullptr)) {
      addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<RegistryListener*>(&listener)), &seat);
      if (roundtrip(display) >= 0) answer = seat ? SeatAnswer::Present : SeatAnswer::Missing;
      destroy(registry);
    }
    disconnect(display);
  }
  dlclose(lib);
  return answer;
}

}  // namespace plat::sdl
