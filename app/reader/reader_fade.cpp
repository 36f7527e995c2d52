// The 50 ms timer: the hovered control's fade in, hold and fade out, page
// turns repeated while a button is held on a corner, and hiding the
// controls when the pointer has left the window.
#include "app/reader/reader.h"
#include "app/reader/open_link.h"

using namespace plat;

void TQuillet::TimerEvent(WPARAM id) {
  (void)id;  // every tick counts, whatever its timer
  // A handler that found no program for its link says so only by its exit
  // status; the reader then tells the user.
  for (const std::string& link : ReapLinkHandlers()) ShowLinkFailure(link);
  if (FadeStep == FadeIdle) {
    // Nothing moves until the mouse does (which releases the timer again,
    // in its old phase), so an idle reader sleeps instead of ticking; a
    // handler still running keeps the tick, which reaps it.
    if (PendingLinkHandlers() == 0) HoldTimer(Handle, ReaderTimerId);
    return;
  }
  AutoRepeat();
  LeaveCheck();
  ++FadeStep;
  const double old = FadeLevel;
  const double L = RevealLevel;
  if (FadeStep < 0) FadeLevel = L - FadeStep / (-10.0 / L);       // fade in
  if (FadeStep > 0 && FadeStep <= 80) FadeLevel = L;               // hold
  if (FadeStep > 80) FadeLevel = L - (FadeStep - 80) / (40.0 / L); // fade out
  if (FadeStep > 120) FadeStep = FadeIdle;
  if (FadeStep == FadeIdle) FadeLevel = 0;
  if (FadeLevel != old) RedrawIfFading();
  // Set after the redraw: a change shows at once only when nothing has
  // painted since the previous tick, else at the next tick.
  Recompose = true;
}

void TQuillet::AutoRepeat() {
  const Point p = CursorInWindow();
  if (ButtonDown && p.x != -1)
    ++RepeatTicks;
  else
    RepeatTicks = 0;
  if (RepeatTicks > 20) {
    if (HoverControl == ctNextCorner) Book->GoNext();
    else if (HoverControl == ctPrevCorner) Book->GoPrevious();
  }
}

void TQuillet::LeaveCheck() {
  Point pointer;
  GetCursorPos(&pointer);
  Rect w{};
  GetWindowRect(Handle, &w);  // once for all four edges
  const bool outside = pointer.x < w.left || pointer.x >= w.right || pointer.y < w.top ||
                       pointer.y >= w.bottom;
  // Only during the hold: the increment that follows makes it 120.
  if (outside && FadeStep > 0 && FadeStep < 80) FadeStep = 119;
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
  if (FadeStep != FadeIdle) Paint();
}
