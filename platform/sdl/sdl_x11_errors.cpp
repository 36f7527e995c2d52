// X errors. Xlib's own handlers end the program on the first failed
// request (exit status 1, the page not stored): a window manager that
// refuses a focus request (BadMatch in X_SetInputFocus while it has not
// mapped the window yet), or an event sent to a window that has just gone
// (BadWindow in X_SendEvent, SDL's wake-up), would end the reader. Here a
// failed request is said once on standard error, each kind of failure (error
// and request) once, and nothing else happens: the requests the backend makes
// are all for looks or input, and a failure leaves the window as it was.
//
// A broken connection cannot be carried on from: Xlib ends the process when
// its handler returns. The handler ends the session itself first, so the
// page is stored and the status is 0 (a desktop that went away is the
// session's end, not a fault of the book).
// Our headers first: Xlib's macros would spoil their names.
#include "platform/sdl/sdl_state.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <utility>

namespace plat::sdl {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);

struct ErrorCalls {
  ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
  IoErrorHandler (*setIoErrorHandler)(IoErrorHandler) = nullptr;
  int (*getErrorText)(Display*, int, char*, int) = nullptr;
};

ErrorCalls& Calls() {
  static ErrorCalls calls;
  return calls;
}

// Failures already said: (error code, major request code) pairs.
std::set<std::pair<int, int>>& Said() {
  static auto* said =
      new std::set<std::pair<int, int>>;  // never destroyed: errors may come at exit
  return *said;
}

int OnXError(Display* display, XErrorEvent* e) {
  if (!Said().insert({e->error_code, e->request_code}).second) return 0;
  char text[160] = "";
  if (Calls().getErrorText) Calls().getErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(
      stderr,
      "quillet: the X server refused a request (%s; request %d.%d, resource 0x%lx); carrying on\n",
      text[0] ? text : "unknown error", e->request_code, e->minor_code, e->resourceid);
  return 0;
}

int OnXIoError(Display*) {
  std::fputs(
      "quillet: the connection to the X server is lost; the page is stored and the reader ends\n",
      stderr);
  EndSessionNow();
}

}  // namespace

void WatchXErrors() {
  const SharedLibrary& lib = LoadedXlib();
  if (!lib) return;
  ErrorCalls& c = Calls();
  lib.Bind("XSetErrorHandler", c.setErrorHandler);
  lib.Bind("XSetIOErrorHandler", c.setIoErrorHandler);
  lib.Bind("XGetErrorText", c.getErrorText);
  // Process-wide in Xlib: SDL's handler (which only puts back video modes
  // the program never changes) gives way; SDL's handlers of the moment put
  // ours back after them.
  if (c.setErrorHandler) c.setErrorHandler(OnXError);
  if (c.setIoErrorHandler) c.setIoErrorHandler(OnXIoError);
}

}  // namespace plat::sdl
