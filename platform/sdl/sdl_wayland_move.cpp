// Window drags on Wayland. A Wayland client cannot place its own windows
// (SDL_SetWindowPosition does nothing there), so the program's own drag
// cannot move it; the compositor moves a window under the pointer when the
// client asks at a press (xdg_toplevel.move). SDL asks when its hit test
// says "draggable" for a left press, and then keeps the press from the
// program. So on Wayland, and only there, a window with a drag test
// (SetWindowDragTest) gets a hit test that asks it; under X11 SDL's hit test
// would move the window through the window manager instead, which the
// program's own drag already does, so none is set.
#include <SDL.h>

#include "platform/common/windows.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

// Runs inside SDL's reading of Wayland events, so it only reads: the record
// (never freed, api.h's contract) and the test, which the owner keeps cheap.
// SDL asks at the left button's release too, and keeps a release it is
// told is draggable from the program as it does a press: with the button
// held as far as SDL knows (a press it passed on), this is that release,
// which must reach the program (it ends a slider drag, closes, ...).
SDL_HitTestResult AskWindow(SDL_Window*, const SDL_Point* point, void* data) {
  const WindowRec& w = *static_cast<const WindowRec*>(data);
  if (!w.alive || !w.dragTest || !point) return SDL_HITTEST_NORMAL;
  if (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) return SDL_HITTEST_NORMAL;
  const int x = point->x / Scale(), y = point->y / Scale();
  if (x < 0 || y < 0 || x >= w.Width() || y >= w.Height()) return SDL_HITTEST_NORMAL;
  return w.dragTest(w.dragOwner, x, y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

void SyncDragTest(WindowRec& w) {
  if (!w.native || !w.native->window || !VideoDriverIs("wayland")) return;
  SDL_SetWindowHitTest(w.native->window, w.dragTest ? AskWindow : nullptr, &w);
}

}  // namespace plat::sdl

namespace plat::backend {

void WindowDragTested(WindowRec& w) { sdl::SyncDragTest(w); }

}  // namespace plat::backend
