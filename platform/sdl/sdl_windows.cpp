// The SDL backend's windows: borderless native windows made when first
// shown, placement in screen pixels, the backing store put on the window
// surface at once (no GPU), icons, cursors, capture, clock and screen.
//
// At a scale n above 1 (sdl_scale.h) the native windows are n times the
// size and place of ours and every pixel is put on screen as an n x n
// block; positions and sizes given to and read from the rest of the program
// stay in its own pixels.
//
// Every window is borderless whatever its style: the program draws all of
// its windows itself. An extended style with WS_EX_TOOLWINDOW gives a
// utility window without a taskbar entry; changing that bit after the native
// window exists makes it anew.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/native_life.h"
#include "platform/fonts.h"
#include "platform/common/windows.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// Never destroyed: the window table's destructor at exit still erases
// entries (libX11 ends the process with exit() when the X connection breaks,
// and static objects go in reverse order of their making).
std::map<std::uint32_t, HWND>& Ids() {
  static auto* ids = new std::map<std::uint32_t, HWND>;
  return *ids;
}

// True once the process is ending through exit(): libX11 calls exit() when
// the X connection breaks, and a native window destroyed after that would
// wait for the dead server for ever. The handler is registered with the
// first native window, after the window table exists, so it runs before the
// table's destructor.
bool& Exiting() {
  static bool exiting = false;
  return exiting;
}

void WatchForExit() {
  static const bool registered = std::atexit([] { Exiting() = true; }) == 0;
  (void)registered;
}

bool IsTool(const WindowRec& w) { return detail::IsToolWindow(w); }

// Captions are code page 1252 like all of the program's text; SDL takes
// UTF-8. On X the title properties are then written again by us
// (sdl_x11_title.cpp), since SDL's own go wrong outside ASCII.
std::string NativeTitle(const WindowRec& w) {
  return Cp1252ToUtf8(w.caption.data(), w.caption.size());
}

void SetIcon(WindowRec& w) {
  const detail::IconPixels* art = detail::IconPixelsOf(w.icon);
  if (!art || !w.native || !w.native->window) return;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(art->argb.data()), art->width,
                                         art->height, 32, art->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(w.native->window, s);
  SDL_FreeSurface(s);
}

// Our pixels to native pixels.
int Native(int v) { return v * Scale(); }

void MakeNative(WindowRec& w) {
  if (!VideoReady()) return;
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (IsTool(w)) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
  SDL_Window* win =
      SDL_CreateWindow(NativeTitle(w).c_str(), Native(w.rect.left), Native(w.rect.top),
                       Native(std::max(1, w.Width())), Native(std::max(1, w.Height())), flags);
  if (!win) return;
  WatchForExit();
  w.native.reset(new backend::NativeWindow);
  w.native->window = win;
  w.native->id = SDL_GetWindowID(win);
  w.native->tool = IsTool(w);
  w.native->origin = {Native(w.rect.left), Native(w.rect.top)};
  Ids()[w.native->id] = &w;
  // The surface first: SDL may make the native window anew for it (a
  // window of its renderer's kind), writing its own title properties there.
  // Without one the window stays blank: said once, with SDL's reason.
  static bool toldBlank = false;
  if (!SDL_GetWindowSurface(win) && !std::exchange(toldBlank, true))
    std::fprintf(stderr, "quillet: the window cannot be drawn on (SDL: %s)\n", SDL_GetError());
  SetNativeTitle(win, NativeTitle(w));
  SetNativeClass(win, detail::Windows().applicationClass);
  SetIcon(w);
  SyncDragTest(w);
  // A tool window (a message, the print dialog) belongs to the program's
  // main window: transient for it, the desktop keeps it above that window,
  // groups it with it and gives it no entry of its own.
  if (w.native->tool)
    for (const auto& [id, other] : Ids())
      if (other != &w && other->native && !other->native->tool) {
        SDL_SetWindowModalFor(win, other->native->window);
        break;
      }
}

// Brings the native window in line with the record's visibility.
void SyncShown(WindowRec& w) {
  backend::NativeWindow* n = w.native.get();
  if (!n) return;
  if (w.visible && !n->shown) {
    SDL_ShowWindow(n->window);
    n->shown = true;
  } else if (!w.visible && n->shown) {
    SDL_HideWindow(n->window);
    n->shown = false;
  }
  // Minimising is a request to the desktop, which may well not grant it (no
  // window manager, or one that does not iconify): the window counts as
  // minimised only once the desktop says so (SDL_WINDOWEVENT_MINIMIZED), and
  // until then it takes input as a shown window does.
  if (w.visible && w.minimized && !n->minimized) {
    SDL_MinimizeWindow(n->window);
    w.minimized = false;
  } else if (w.visible && !w.minimized && n->minimized) {
    SDL_RestoreWindow(n->window);
    n->minimized = false;
  }
  if (w.Showing()) PresentAll(w);
}

// The native window's life (platform/common/native_life.h).
struct Life {
  static void Make(WindowRec& w) { MakeNative(w); }
  static void Sync(WindowRec& w) { SyncShown(w); }
};
}  // namespace

int CurrentScale = 1;  // PlanLargestWindow may lower it

namespace {

// What the desktop asks for, read once when the video part starts.
int DesktopScale() {
  ScaleHints hints;
  hints.quilletScale = std::getenv("QUILLET_SCALE");
  hints.gdkScale = std::getenv("GDK_SCALE");
  if (VideoDriverIs("x11")) {
    hints.xftDpi = XftDpiOf(XResources().c_str());
  } else {
    // Elsewhere SDL's dpi for the display is the desktop's scale times 96.
    float dpi = 0;
    if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0) hints.displayDpi = dpi;
  }
  const std::string problem = QuilletScaleProblem(hints.quilletScale);
  if (!problem.empty()) std::fprintf(stderr, "quillet: %s\n", problem.c_str());
  return ChooseScale(hints);
}
}  // namespace

int Scale() { return CurrentScale; }

namespace {
// The X server's primary monitor, asked once as the video part starts.
struct {
  bool known = false;
  SDL_Rect bounds{};
} Monitor;
}  // namespace

// SDL's display 0 is the primary display; on a desktop of several it need
// not start at (0, 0). A monitor the X server reports is used instead.
bool PrimaryBounds(SDL_Rect* out) {
  if (!VideoReady()) return false;
  if (Monitor.known) {
    *out = Monitor.bounds;
    return true;
  }
  return SDL_GetDisplayBounds(0, out) == 0;
}

void VideoStarted() {
  if (VideoDriverIs("x11")) Monitor.known = XPrimaryMonitor(&Monitor.bounds);
  SDL_StopTextInput();  // keys are read as keys; no input method
  CurrentScale = DesktopScale();
}

}  // namespace plat::sdl

namespace plat::sdl {

HWND WindowOfId(std::uint32_t id) {
  auto it = Ids().find(id);
  return it == Ids().end() ? nullptr : detail::Live(it->second);
}

SDL_Window* AnyNativeWindow() {
  for (const auto& [id, w] : Ids())
    if (w->native) return w->native->window;
  return nullptr;
}

namespace {

// Rows top..bottom, columns left..right of the backing store (clipped
// already) as n x n blocks, from native row top * n on. Each row is widened
// once; the n - 1 rows below it are copies.
void PresentScaled(const WindowRec& w, SDL_Surface* s, int left, int top, int right, int bottom,
                   int n) {
  const int bpp = s->format->BytesPerPixel;
  const int wide = (right - left) * n;
  const bool direct =
      s->format->format == SDL_PIXELFORMAT_RGB888;  // the backing store's own format
  std::vector<std::uint32_t> row(direct ? 0 : static_cast<std::size_t>(wide));
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* from = w.pixels.data() + static_cast<std::size_t>(y) * w.Width() + left;
    auto* first = static_cast<std::uint8_t*>(s->pixels) +
                  static_cast<std::ptrdiff_t>(y) * n * s->pitch +
                  static_cast<std::ptrdiff_t>(left) * n * bpp;
    std::uint32_t* out = direct ? reinterpret_cast<std::uint32_t*>(first) : row.data();
    for (const std::uint32_t* end = from + (right - left); from < end; ++from)
      for (int k = 0; k < n; ++k) *out++ = *from;
    if (!direct)
      SDL_ConvertPixels(wide, 1, SDL_PIXELFORMAT_RGB888, row.data(), wide * 4, s->format->format,
                        first, s->pitch);
    for (int k = 1; k < n; ++k)
      std::memcpy(first + static_cast<std::ptrdiff_t>(k) * s->pitch, first,
                  static_cast<std::size_t>(wide) * bpp);
  }
}

}  // namespace

void Present(WindowRec& w, const Rect& r) {
  backend::NativeWindow* n = w.native.get();
  if (!n || !n->shown || w.pixels.empty()) return;
  SDL_Surface* s = SDL_GetWindowSurface(n->window);
  if (!s) return;
  const int scale = Scale();
  const int right = std::min({r.right, w.Width(), s->w / scale});
  const int bottom = std::min({r.bottom, w.Height(), s->h / scale});
  const int left = std::max(0, r.left), top = std::max(0, r.top);
  if (left >= right || top >= bottom) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  if (scale == 1) {
    const int bpp = s->format->BytesPerPixel;
    const std::uint32_t* from = w.pixels.data() + static_cast<std::size_t>(top) * w.Width() + left;
    auto* to = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(top) * s->pitch +
               left * bpp;
    SDL_ConvertPixels(right - left, bottom - top, SDL_PIXELFORMAT_RGB888, from, w.Width() * 4,
                      s->format->format, to, s->pitch);
  } else {
    PresentScaled(w, s, left, top, right, bottom, scale);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_Rect changed{left * scale, top * scale, (right - left) * scale, (bottom - top) * scale};
  SDL_UpdateWindowSurfaceRects(n->window, &changed, 1);
}

void SetIconSizes(WindowRec& w) {
  const std::vector<detail::IconPixels>* sizes = detail::IconSizesOf(w.icon);
  if (sizes && sizes->size() > 1 && w.native) SetNativeIcons(w.native->window, *sizes);
}

void PresentAll(WindowRec& w) { Present(w, {0, 0, w.Width(), w.Height()}); }

}  // namespace plat::sdl

namespace plat::backend {

using namespace plat::sdl;

void NativeDeleter::operator()(NativeWindow* n) const {
  if (n->window) {
    FocusRequestGone(n->id);
    Ids().erase(n->id);
    if (!Exiting()) SDL_DestroyWindow(n->window);  // at exit the process takes it
  }
  delete n;
}

void WindowCreated(WindowRec&) {}  // the native window comes with the first show

void WindowDestroyed(WindowRec& w) { w.native.reset(); }

void WindowPlaced(WindowRec& w) {
  NativeWindow* n = w.native.get();
  if (!n) return;
  Pump(0);  // events read so far belong to the old place
  if (!w.native) return;
  SDL_SetWindowPosition(n->window, Native(w.rect.left), Native(w.rect.top));
  int width = 0, height = 0;
  SDL_GetWindowSize(n->window, &width, &height);
  const int wantWidth = Native(std::max(1, w.Width())),
            wantHeight = Native(std::max(1, w.Height()));
  if (width != wantWidth || height != wantHeight)
    SDL_SetWindowSize(n->window, wantWidth, wantHeight);
  n->origin = {Native(w.rect.left), Native(w.rect.top)};
  if (detail::InputButtonHeld()) PointerCheckDue(n->id);
  if (w.Showing()) PresentAll(w);
}

void WindowShown(WindowRec& w) { detail::NativeShown<Life>(w); }

void WindowRaised(WindowRec& w) {
  NativeWindow* n = w.native.get();
  if (!n || !w.Showing()) return;
  SDL_RaiseWindow(n->window);
  FocusRequested(n->id);
  SDL_SetWindowInputFocus(n->window);
}

void WindowStyled(WindowRec& w) { detail::NativeStyled<Life>(w); }

void WindowCaptioned(WindowRec& w) {
  if (!w.native) return;
  const std::string title = NativeTitle(w);
  SDL_SetWindowTitle(w.native->window, title.c_str());
  SetNativeTitle(w.native->window, title);
}

void WindowClassed(WindowRec& w) {
  if (w.native) SetNativeClass(w.native->window, detail::Windows().applicationClass);
}

void WindowPixelsChanged(WindowRec& w, const Rect& changed) { Present(w, changed); }

void CursorChanged(HCURSOR c) {
  if (!VideoReady()) return;
  static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  static SDL_Cursor* hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  if (!c) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_SetCursor(c->shape == CursorRec::Shape::Hand ? hand : arrow);
  SDL_ShowCursor(SDL_ENABLE);
}

void CaptureChanged(HWND capture) {
  if (VideoReady()) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Size Screen() {
  SDL_Rect r;
  if (PrimaryBounds(&r)) return {r.w / Scale(), r.h / Scale()};
  return {1024, 768};
}

Point ScreenOrigin() {
  SDL_Rect r;
  if (PrimaryBounds(&r)) return {r.x / Scale(), r.y / Scale()};
  return {0, 0};
}

}  // namespace plat::backend

namespace plat {

void PlanLargestWindow(int width, int height) {
  SDL_Rect area, monitor;
  if (!sdl::VideoReady() || width <= 0 || height <= 0 || sdl::CurrentScale == 1 ||
      SDL_GetDisplayUsableBounds(0, &area) != 0 || !sdl::PrimaryBounds(&monitor))
    return;
  // The work area (the screen less the desktop's panels) on the primary monitor.
  SDL_IntersectRect(&area, &monitor, &area);
  const int fits = sdl::ScaleThatFits(sdl::CurrentScale, width, height, area.w, area.h);
  if (fits >= sdl::CurrentScale) return;
  std::fprintf(
      stderr,
      "quillet: at scale %d the %d x %d window would not fit the screen's work area of %d x %d; "
      "scale %d is used\n",
      sdl::CurrentScale, width * sdl::CurrentScale, height * sdl::CurrentScale, area.w, area.h,
      fits);
  sdl::CurrentScale = fits;
}

}  // namespace plat
