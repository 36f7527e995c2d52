// The 50 ms timer: the hovered control's fade in, hold and fade out, page
// turns repeated while a button is held on a corner, and hiding the
// controls when the pointer has left the window.
#include "app/reader/reader.h"
#include "app/reader/open_link.h"

using namespace plat;

void TQuillet::TimerEvent(WPARAM id) {
  if (StoreTimer(id)) return;
  // Every other tick counts, whatever its timer.
  // A handler that found no program for its link says so only by its exit
  // status; the reader then tells the user.
  for (const std::string& link : ReapLinkHandlers()) ShowLinkFailure(link);
  if (Fade.Step == FadeIdle) {
    // Nothing moves until the mouse does (which releases the timer again,
    // in its old phase), so an idle reader sleeps instead of ticking; a
    // handler still running keeps the tick, which reaps it.
    if (PendingLinkHandlers() == 0) HoldTimer(Handle, ReaderTimerId);
    return;
  }
  AutoRepeat();
  LeaveCheck();
  ++Fade.Step;
  const double old = Fade.Level;
  const double L = RevealLevel;
  if (Fade.Step < 0) Fade.Level = L - Fade.Step / (-10.0 / L);         // fade in
  if (Fade.Step > 0 && Fade.Step <= 80) Fade.Level = L;                // hold
  if (Fade.Step > 80) Fade.Level = L - (Fade.Step - 80) / (40.0 / L);  // fade out
  if (Fade.Step > 120) Fade.Step = FadeIdle;
  if (Fade.Step == FadeIdle) Fade.Level = 0;
  if (Fade.Level != old) RedrawIfFading();
  // Set after the redraw: a change shows at once only when nothing has
  // painted since the previous tick, else at the next tick.
  Recompose = true;
}

void TQuillet::AutoRepeat() {
  const Point p = CursorInWindow();
  if (Pointer.ButtonDown && p.x != -1)
    ++Pointer.RepeatTicks;
  else
    Pointer.RepeatTicks = 0;
  if (Pointer.RepeatTicks > 20) {
    if (Fade.HoverControl == ctNextCorner)
      Book->GoNext();
    else if (Fade.HoverControl == ctPrevCorner)
      Book->GoPrevious();
  }
}

void TQuillet::LeaveCheck() {
  Point pointer;
  GetCursorPos(&pointer);
  Rect w{};
  GetWindowRect(Handle, &w);  // once for all four edges
  const bool outside =
      pointer.x < w.left || pointer.x >= w.right || pointer.y < w.top || pointer.y >= w.bottom;
  // Only during the hold: the increment that follows makes it 120.
  if (outside && Fade.Step > 0 && Fade.Step < 80) Fade.Step = 119;
}

Point TQuillet::CursorInWindow() {
  Point pointer;
  GetCursorPos(&pointer);
  Rect w{};
  GetWindowRect(Handle, &w);
  if (pointer.x >= w.left && pointer.x <= w.right && pointer.y >= w.top && pointer.y <= w.bottom)
    return ClampPoint(pointer.x - w.left, pointer.y - w.top);
  return Point{-1, -1};
}

void TQuillet::RedrawIfFading() {
  if (Fade.Step != FadeIdle) Paint();
}
