// Starting SDL's video part, and why it could not start. SDL loads the
// window system's libraries itself and, failing, says only "x11 not
// available" or "No available video device": its own reason (a library it
// could not load, a display that refused) is overwritten on the way. So the
// reason is found here again: a library the driver needs that cannot be
// loaded is named; else the display is asked directly, and what went wrong
// is said with SDL's words beside it.
//
// A start that fails while the display exists is tried once more after a
// moment, with its reason on standard error: a server that is busy (or
// resetting as its last client leaves) can refuse one connection.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// What the static SDL loads by name for each driver, and cannot do without
// (the optional X extensions are left out: SDL goes on without them).
const char* const X11Libraries[] = {"libX11.so.6", "libXext.so.6", nullptr};
const char* const WaylandLibraries[] = {"libwayland-client.so.0", "libwayland-egl.so.1",
                                        "libwayland-cursor.so.0", "libxkbcommon.so.0", nullptr};

// The first library of the list that cannot be loaded, or null.
const char* MissingLibrary(const char* const* sonames) {
  for (; *sonames; ++sonames) {
    SharedLibrary lib = SharedLibrary::Open(*sonames);
    if (!lib) return *sonames;
    lib.Close();
  }
  return nullptr;
}

bool Named(const char* variable) {
  const char* v = std::getenv(variable);
  return v && *v;
}

// Whether the X display named by DISPLAY takes a connection of libX11's
// own; when not, why (errno's words where the connection failed).
bool X11Answers(std::string* why) {
  SharedLibrary lib = SharedLibrary::Open("libX11.so.6");
  void* (*open)(const char*) = nullptr;
  int (*close)(void*) = nullptr;
  bool answers = false;
  if (lib.Bind("XOpenDisplay", open) && lib.Bind("XCloseDisplay", close)) {
    errno = 0;
    if (void* d = open(nullptr)) {
      close(d);
      answers = true;
    } else if (errno && why) {
      *why = std::strerror(errno);
    }
  }
  lib.Close();
  return answers;
}

// The words for DISPLAY's display, named in brackets with errno's reason.
std::string X11Reason(const std::string& display) {
  if (const char* missing = MissingLibrary(X11Libraries))
    return std::string("the X11 client library ") + missing + " is not installed (DISPLAY is " +
           display + ")";
  std::string why;
  if (X11Answers(&why))
    return "the X11 display answers, but SDL cannot use it (DISPLAY is " + display + ")";
  return "the X11 display cannot be opened (DISPLAY is " + display +
         (why.empty() ? "" : ": " + why) + ")";
}

std::string WaylandReason(const std::string& display) {
  if (const char* missing = MissingLibrary(WaylandLibraries))
    return std::string("the Wayland library ") + missing +
           " is not installed (WAYLAND_DISPLAY is " + display + ")";
  return "the Wayland display cannot be reached (WAYLAND_DISPLAY is " + display + ")";
}

// Why the Wayland display named cannot be used while no X display is
// named either: the reason there is no window (empty while there is none).
std::string NoWayland;

// SDL draws on a Wayland window only through its GLES renderer, which loads
// EGL and GLES by name when the first window gets its pixels: without them
// the window would stay empty. The GLES 1 renderer stands in for GLES 2.
const char* MissingDrawingLibrary() {
  const char* const egl[] = {"libEGL.so.1", nullptr};
  const char* const gles2[] = {"libGLESv2.so.2", nullptr};
  const char* const gles1[] = {"libGLESv1_CM.so.1", nullptr};
  if (const char* missing = MissingLibrary(egl)) return missing;
  return MissingLibrary(gles2) && MissingLibrary(gles1) ? gles2[0] : nullptr;
}

// Why SDL's Wayland driver would fail us on this compositor, in the words
// of both the fallback line and the reason (the long form), or empty.
// A compositor without a seat would crash the driver (sdl_wayland_seat.cpp).
struct WaylandFault {
  std::string brief, full;
};
WaylandFault WaylandUnusable() {
  const std::string display = std::getenv("WAYLAND_DISPLAY");
  // Without the client libraries SDL's driver does not start, and
  // WaylandReason names the one missing.
  if (MissingLibrary(WaylandLibraries)) return {};
  if (const char* missing = MissingDrawingLibrary())
    return {"cannot be drawn on without the graphics library " + std::string(missing),
            "the Wayland window cannot be drawn on: the graphics library " + std::string(missing) +
                " is not installed (WAYLAND_DISPLAY is " + display + ")"};
  if (WaylandSeat() == SeatAnswer::Missing)
    return {
        "offers no input seat",
        "the Wayland display offers no input seat (no keyboard or pointer; WAYLAND_DISPLAY is " +
            display + ")"};
  return {};
}

// SDL tries Wayland first where a Wayland display is named; one it cannot
// use is left for X11 where a display is named, else nothing starts.
bool AvoidUnusableWayland() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!Named("WAYLAND_DISPLAY") || (driver && *driver && std::strcmp(driver, "wayland") != 0))
    return true;
  const WaylandFault fault = WaylandUnusable();
  if (fault.brief.empty()) return true;
  if (!Named("DISPLAY") || (driver && *driver)) {
    NoWayland = fault.full;
    return false;
  }
  std::fprintf(stderr, "quillet: the Wayland display %s %s; X11 is used (DISPLAY is %s)\n",
               std::getenv("WAYLAND_DISPLAY"), fault.brief.c_str(), std::getenv("DISPLAY"));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  return true;
}

// SDL's own words when the start failed, kept before anything else speaks.
std::string& SdlError() {
  static std::string error;
  return error;
}

bool StartVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  SdlError() = SDL_GetError();
  return false;
}

}  // namespace

bool VideoReady() {
  static const bool ready = [] {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // signals are ours (sdl_endings.cpp)
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The windows draw their own frames, so a Wayland window is a bare
    // xdg-shell toplevel: libdecor would only add a frame around them, and
    // SDL's libdecor path crashes when the window is made anew for its
    // renderer (the frame's configure finds the old window's display).
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // Without WAYLAND_DISPLAY and a runtime folder there is no Wayland
    // display to find, and the Wayland library would say so on standard
    // error besides our own line: look for X11 alone then.
    if (!std::getenv("SDL_VIDEODRIVER") && !Named("WAYLAND_DISPLAY") && !Named("XDG_RUNTIME_DIR"))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!AvoidUnusableWayland()) return false;
    bool started = StartVideo();
    if (!started && Named("DISPLAY") && !MissingLibrary(X11Libraries)) {
      // A display that answers us (now, or after a moment) is worth one
      // more try; one that does not is said once, by the caller.
      if (!X11Answers(nullptr)) SDL_Delay(250);
      if (X11Answers(nullptr)) {
        std::fprintf(stderr,
                     "quillet: the window system did not start (SDL: %s); trying once more\n",
                     SdlError().c_str());
        started = StartVideo();
      }
    }
    if (!started) return false;
    // On X11 the window's own pixels go to the server as they are (shared
    // memory where it offers it), each changed rectangle alone; an
    // accelerated framebuffer would upload and draw the whole window through
    // GL (in software on a server without a GPU) for every rectangle. SDL
    // reads this when the first window gets its pixels. Wayland windows have
    // no framebuffer of their own: there SDL's GLES renderer must draw.
    if (VideoDriverIs("x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    WatchXErrors();
    WatchEndingSignals();
    VideoStarted();
    return true;
  }();
  return ready;
}

}  // namespace plat::sdl

namespace plat {

bool WindowSystemAvailable(std::string& reason) {
  if (sdl::VideoReady()) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool x11Named = display && *display, waylandNamed = wayland && *wayland;
  if (!x11Named && !waylandNamed) {
    reason = "no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return false;
  }
  if (!sdl::NoWayland.empty()) {
    reason = sdl::NoWayland;
    return false;
  }
  if (waylandNamed) reason = sdl::WaylandReason(wayland);
  if (waylandNamed && x11Named) reason += "; ";
  if (x11Named) reason += sdl::X11Reason(display);
  // SDL's words add nothing to a library named as missing.
  const bool missing = (x11Named && sdl::MissingLibrary(sdl::X11Libraries)) ||
                       (waylandNamed && sdl::MissingLibrary(sdl::WaylandLibraries));
  if (!missing && !sdl::SdlError().empty()) reason += "; SDL: " + sdl::SdlError();
  return false;
}

}  // namespace plat
