#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace plat::sdl::x11 {

namespace {

// The few libX11 functions we call, found once.
struct Library {
  void* handle = nullptr;
  Display* (*OpenDisplay)(const char*) = nullptr;
  int (*CloseDisplay)(Display*) = nullptr;
  char* (*ResourceManagerString)(Display*) = nullptr;
  Atom (*InternAtom)(Display*, const char*, Bool) = nullptr;
  int (*ChangeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*Flush)(Display*) = nullptr;

  Library() {
    handle = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return;
    Find(OpenDisplay, "XOpenDisplay");
    Find(CloseDisplay, "XCloseDisplay");
    Find(ResourceManagerString, "XResourceManagerString");
    Find(InternAtom, "XInternAtom");
    Find(ChangeProperty, "XChangeProperty");
    Find(Flush, "XFlush");
  }
  // Never closed: the library stays for the life of the process, as SDL's
  // own use of it does.
  bool Ready() const {
    return OpenDisplay && CloseDisplay && ResourceManagerString && InternAtom && ChangeProperty && Flush;
  }

 private:
  template <class F>
  void Find(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
  }
};

const Library& X11() {
  static const Library lib;
  return lib;
}

}  // namespace

std::string Resources() {
  const Library& x = X11();
  if (!x.Ready()) return {};
  // Our own short connection: the scale must be known before the first
  // window, and the resources are the display's, whichever client asks.
  Display* d = x.OpenDisplay(nullptr);
  if (!d) return {};
  const char* text = x.ResourceManagerString(d);
  std::string copy = text ? text : "";
  x.CloseDisplay(d);
  return copy;
}

bool SetIcons(SDL_Window* window, const std::vector<detail::IconPixels>& sizes) {
  const Library& x = X11();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!x.Ready() || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Format 32 properties are arrays of C long, whatever its width.
  std::vector<long> data;
  for (const detail::IconPixels& p : sizes) {
    data.push_back(p.width);
    data.push_back(p.height);
    data.insert(data.end(), p.argb.begin(), p.argb.end());
  }
  Display* d = info.info.x11.display;
  const Atom icon = x.InternAtom(d, "_NET_WM_ICON", False);
  const Atom cardinal = x.InternAtom(d, "CARDINAL", False);
  x.ChangeProperty(d, info.info.x11.window, icon, cardinal, 32, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  x.Flush(d);
  return true;
}

}  // namespace plat::sdl::x11
