// What the SDL backend asks of X itself, where SDL falls short.
//
// Window titles. SDL converts a title to the C library's
// locale before it writes WM_NAME and gives up on both WM_NAME and
// _NET_WM_NAME when that conversion fails, which it does in the C locale for
// every character outside ASCII; in a UTF-8 locale it writes UTF-8 bytes into
// a Latin-1 property. So after SDL has done its part, the two properties are
// written again here: _NET_WM_NAME as UTF-8, WM_NAME as the ICCCM wants it
// (Latin-1 STRING when every character fits, else COMPOUND_TEXT), both made
// by Xlib from the UTF-8 text.
//
// The pointer. SDL drops a motion whose window coordinates equal the last
// ones it reported; when the program has just moved the window under the
// pointer (a window drag), the pointer's next step can be exactly that, and
// the window would stay one step behind. The backend then asks X where the
// pointer is (QueryPointer).
//
// Xlib is not linked: it is whichever copy SDL itself uses, already in the
// process, found by name. Without it (another video driver, no X) nothing
// happens.
// Our headers first: Xlib's macros would spoil their names.
#include "platform/sdl/sdl_state.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

namespace plat::sdl {

namespace {

struct XlibCalls {
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*utf8ToProperty)(Display*, char**, int, XICCEncodingStyle, XTextProperty*) = nullptr;
  void (*setTextProperty)(Display*, Window, XTextProperty*, Atom) = nullptr;
  int (*free)(void*) = nullptr;
  int (*flush)(Display*) = nullptr;
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned*) = nullptr;
  bool ok = false;
};

template <class F>
void Find(void* lib, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(lib, name));
}

const XlibCalls& Xlib() {
  static const XlibCalls calls = [] {
    XlibCalls c;
    // Already loaded by SDL (linked or opened); never a second copy.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return c;
    Find(lib, "XInternAtom", c.internAtom);
    Find(lib, "XChangeProperty", c.changeProperty);
    Find(lib, "Xutf8TextListToTextProperty", c.utf8ToProperty);
    Find(lib, "XSetTextProperty", c.setTextProperty);
    Find(lib, "XFree", c.free);
    Find(lib, "XFlush", c.flush);
    Find(lib, "XQueryPointer", c.queryPointer);
    c.ok = c.internAtom && c.changeProperty && c.utf8ToProperty && c.setTextProperty && c.free &&
           c.flush && c.queryPointer;
    return c;  // the handle stays open for the process, as SDL's own does
  }();
  return calls;
}

}  // namespace

void SetNativeTitle(SDL_Window* window, const std::string& utf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const XlibCalls& x = Xlib();
  if (!x.ok) return;
  Display* d = info.info.x11.display;
  const Window w = info.info.x11.window;
  const Atom utf8String = x.internAtom(d, "UTF8_STRING", False);
  const Atom netName = x.internAtom(d, "_NET_WM_NAME", False);
  x.changeProperty(d, w, netName, utf8String, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  std::string copy = utf8;
  char* list[] = {copy.data()};
  XTextProperty prop;
  std::memset(&prop, 0, sizeof prop);
  if (x.utf8ToProperty(d, list, 1, XStdICCTextStyle, &prop) >= 0 && prop.value) {
    x.setTextProperty(d, w, &prop, XA_WM_NAME);
    x.free(prop.value);
  }
  x.flush(d);
}

bool QueryPointer(SDL_Window* window, Point* screen) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const XlibCalls& x = Xlib();
  if (!x.ok) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!x.queryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &winX,
                      &winY, &mask))
    return false;
  *screen = {rootX, rootY};
  return true;
}

}  // namespace plat::sdl
