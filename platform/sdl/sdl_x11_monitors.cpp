// The primary monitor as the X server reports monitors. SDL's displays on X
// come from the RandR outputs, so monitors a desktop sets up itself (RandR
// 1.5's monitors: several on one output, a screen split in two with
// `xrandr --setmonitor`) are one display to it, and a window centred on it
// lands across the seam. Asked here through a short connection of our own,
// once: RandR 1.5's monitors (the primary one, else the first), else
// Xinerama's first screen. Both libraries are loaded by name at run time;
// without either, or without X, nothing is found and SDL's display stands.
// Our headers first: Xlib's macros would spoil their names.
#include "platform/sdl/sdl_state.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace plat::sdl {

namespace {

bool FromRandr(Display* d, SDL_Rect* out) {
  const SharedLibrary lib =
      SharedLibrary::Open("libXrandr.so.2");  // SDL's own copy when it has one
  Bool (*queryExtension)(Display*, int*, int*) = nullptr;
  Status (*queryVersion)(Display*, int*, int*) = nullptr;
  XRRMonitorInfo* (*getMonitors)(Display*, Window, Bool, int*) = nullptr;
  void (*freeMonitors)(XRRMonitorInfo*) = nullptr;
  if (!lib.Bind("XRRQueryExtension", queryExtension) ||
      !lib.Bind("XRRQueryVersion", queryVersion) || !lib.Bind("XRRGetMonitors", getMonitors) ||
      !lib.Bind("XRRFreeMonitors", freeMonitors))
    return false;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!queryExtension(d, &event, &error) || !queryVersion(d, &major, &minor)) return false;
  if (major < 1 || (major == 1 && minor < 5)) return false;  // monitors came with 1.5
  int n = 0;
  XRRMonitorInfo* monitors = getMonitors(d, DefaultRootWindow(d), True, &n);
  if (!monitors) return false;
  const XRRMonitorInfo* pick = n > 0 ? &monitors[0] : nullptr;
  for (int i = 0; i < n; ++i)
    if (monitors[i].primary) pick = &monitors[i];
  if (pick && pick->width > 0 && pick->height > 0)
    *out = {pick->x, pick->y, pick->width, pick->height};
  const bool found = pick && pick->width > 0 && pick->height > 0;
  freeMonitors(monitors);
  return found;
}

bool FromXinerama(Display* d, SDL_Rect* out) {
  const SharedLibrary lib = SharedLibrary::Open("libXinerama.so.1");
  Bool (*isActive)(Display*) = nullptr;
  XineramaScreenInfo* (*queryScreens)(Display*, int*) = nullptr;
  int (*xFree)(void*) = nullptr;
  if (!lib.Bind("XineramaIsActive", isActive) || !lib.Bind("XineramaQueryScreens", queryScreens) ||
      !LoadedXlib().Bind("XFree", xFree) || !isActive(d))
    return false;
  int n = 0;
  XineramaScreenInfo* screens = queryScreens(d, &n);
  if (!screens) return false;
  const bool found = n > 0 && screens[0].width > 0 && screens[0].height > 0;
  if (found) *out = {screens[0].x_org, screens[0].y_org, screens[0].width, screens[0].height};
  xFree(screens);
  return found;
}

}  // namespace

bool XPrimaryMonitor(SDL_Rect* out) {
  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  if (!LoadedXlib().Bind("XOpenDisplay", openDisplay) ||
      !LoadedXlib().Bind("XCloseDisplay", closeDisplay))
    return false;
  Display* d = openDisplay(nullptr);
  if (!d) return false;
  const bool found = FromRandr(d, out) || FromXinerama(d, out);
  closeDisplay(d);
  return found;
}

}  // namespace plat::sdl
