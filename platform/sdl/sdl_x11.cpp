// What the SDL backend asks of X itself, where SDL falls short.
//
// Window titles. SDL converts a title to the C library's locale before it
// writes WM_NAME and gives up on both WM_NAME and _NET_WM_NAME when that
// conversion fails, which it does in the C locale for every character
// outside ASCII; in a UTF-8 locale it writes UTF-8 bytes into a Latin-1
// property. So after SDL has done its part, the two properties are written
// again here: _NET_WM_NAME as UTF-8; WM_NAME as a Latin-1 STRING, as the
// ICCCM asks, when every character is one, else as UTF8_STRING (Xlib's
// COMPOUND_TEXT, and its own UTF-8 conversion in the C locale, lose several
// of the code page's characters, the en dash among them).
//
// The pointer. SDL drops a motion whose window coordinates equal the last
// ones it reported; when the program has just moved the window under the
// pointer (a window drag), the pointer's next step can be exactly that, and
// the window would stay one step behind. The backend then asks X where the
// pointer is (QueryPointer).
//
// Icons. SDL gives the desktop one size of the window's icon (and writes it
// again as the window is mapped); every size we have goes into _NET_WM_ICON
// after that, so docks and switchers pick a sharp one.
//
// The class. WM_CLASS is SDL's choice, the program's file name, unless the
// program names one (SetApplicationClass): a bound book's windows then match
// the desktop entry made for it, whatever the executable is called.
//
// The scale. Xft.dpi lives in the X resources of the display, which the
// backend reads once when the video part starts, before any window.
//
// Xlib is not linked: it is whichever copy SDL itself uses, already in the
// process, found by name. Without it (another video driver, no X) nothing
// happens.
// Our headers first: Xlib's macros would spoil their names.
#include "platform/sdl/sdl_state.h"
#include "platform/shared_library.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <vector>

namespace plat::sdl {

namespace {

struct XlibCalls {
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                        int) = nullptr;
  int (*flush)(Display*) = nullptr;
  Bool (*queryPointer)(Display*, Window, Window*, Window*, int*, int*, int*, int*,
                       unsigned*) = nullptr;
  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  char* (*resourceManagerString)(Display*) = nullptr;
  int (*getInputFocus)(Display*, Window*, int*) = nullptr;
  bool ok = false;
  bool resourcesOk = false;  // the three above
};

}  // namespace

const SharedLibrary& LoadedXlib() {
  // Already loaded by SDL (linked or opened); never a second copy.
  static const SharedLibrary lib =
      SharedLibrary::Open("libX11.so.6", SharedLibrary::Mode::AlreadyLoaded);
  return lib;
}

namespace {

const XlibCalls& Xlib() {
  static const XlibCalls calls = [] {
    XlibCalls c;
    const SharedLibrary& lib = LoadedXlib();
    if (!lib) return c;
    lib.Bind("XInternAtom", c.internAtom);
    lib.Bind("XChangeProperty", c.changeProperty);
    lib.Bind("XFlush", c.flush);
    lib.Bind("XQueryPointer", c.queryPointer);
    lib.Bind("XOpenDisplay", c.openDisplay);
    lib.Bind("XCloseDisplay", c.closeDisplay);
    lib.Bind("XResourceManagerString", c.resourceManagerString);
    lib.Bind("XGetInputFocus", c.getInputFocus);
    c.ok = c.internAtom && c.changeProperty && c.flush && c.queryPointer;
    c.resourcesOk = c.openDisplay && c.closeDisplay && c.resourceManagerString;
    return c;
  }();
  return calls;
}

// Whether UTF-8 text holds a character beyond U+00FF.
bool HasUtf8Above0xFF(const std::string& utf8) {
  for (unsigned char c : utf8)
    if (c >= 0xC4) return true;  // a lead byte of U+0100 or more
  return false;
}

// UTF-8 of characters up to U+00FF as Latin-1 bytes.
std::string Utf8ToLatin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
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
                   reinterpret_cast<const unsigned char*>(utf8.data()),
                   static_cast<int>(utf8.size()));
  if (HasUtf8Above0xFF(utf8)) {
    x.changeProperty(d, w, XA_WM_NAME, utf8String, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(utf8.data()),
                     static_cast<int>(utf8.size()));
  } else {
    const std::string latin1 = Utf8ToLatin1(utf8);
    x.changeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(latin1.data()),
                     static_cast<int>(latin1.size()));
  }
  x.flush(d);
}

void SetNativeClass(SDL_Window* window, const std::string& name) {
  if (name.empty()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  const XlibCalls& x = Xlib();
  if (!x.ok) return;
  // The instance name, then the class name, each ended by a NUL (ICCCM).
  const std::string value = name + '\0' + name + '\0';
  Display* d = info.info.x11.display;
  x.changeProperty(d, info.info.x11.window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(value.data()),
                   static_cast<int>(value.size()));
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
  if (!x.queryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                      &winX, &winY, &mask))
    return false;
  *screen = {rootX, rootY};
  return true;
}

bool FocusIsNowhere(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const XlibCalls& x = Xlib();
  if (!x.getInputFocus) return false;
  Window focus = 0;
  int revert = 0;
  x.getInputFocus(info.info.x11.display, &focus, &revert);
  return focus == None || focus == PointerRoot;
}

std::string XResources() {
  const XlibCalls& x = Xlib();
  if (!x.resourcesOk) return {};
  // A short connection of our own: no window exists yet to reach SDL's, and
  // the resources are the display's, whichever client asks.
  Display* d = x.openDisplay(nullptr);
  if (!d) return {};
  const char* text = x.resourceManagerString(d);
  std::string copy = text ? text : "";
  x.closeDisplay(d);
  return copy;
}

bool SetNativeIcons(SDL_Window* window, const std::vector<detail::IconPixels>& sizes) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  const XlibCalls& x = Xlib();
  if (!x.ok) return false;
  // Format 32 properties are arrays of C long, whatever its width.
  std::vector<long> data;
  for (const detail::IconPixels& p : sizes) {
    data.push_back(p.width);
    data.push_back(p.height);
    data.insert(data.end(), p.argb.begin(), p.argb.end());
  }
  Display* d = info.info.x11.display;
  x.changeProperty(d, info.info.x11.window, x.internAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                   PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                   static_cast<int>(data.size()));
  x.flush(d);
  return true;
}

}  // namespace plat::sdl
