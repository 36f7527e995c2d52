// Update regions and painting. A window's region is kept as one bounding
// rectangle; WM_PAINT comes from the queue when nothing else waits.
#include <algorithm>

#include "platform/common/seams.h"
#include "platform/common/windows.h"

namespace plat::detail {

void Invalidate(WindowRec& w, const Rect* r) {
  Rect add = r ? *r : Rect{0, 0, w.Width(), w.Height()};
  add.left = std::max(add.left, 0);
  add.top = std::max(add.top, 0);
  add.right = std::min(add.right, w.Width());
  add.bottom = std::min(add.bottom, w.Height());
  if (add.left >= add.right || add.top >= add.bottom) return;
  if (!w.dirty) {
    w.update = add;
    w.dirty = true;
    return;
  }
  w.update.left = std::min(w.update.left, add.left);
  w.update.top = std::min(w.update.top, add.top);
  w.update.right = std::max(w.update.right, add.right);
  w.update.bottom = std::max(w.update.bottom, add.bottom);
}

void Validate(WindowRec& w) {
  w.dirty = false;
  w.update = {};
}

// After WM_PAINT went to a procedure: a region it left exactly as it was
// would bring the same message back at once, for ever; it is dropped.
void ValidateIfUnpainted(HWND w, const Rect& before) {
  WindowRec* rec = Live(w);
  if (!rec || !rec->dirty) return;
  const Rect& u = rec->update;
  if (u == before) Validate(*rec);
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

bool GetUpdateRect(HWND w, Rect* r, bool) {
  WindowRec* rec = Live(w);
  const bool due = rec && rec->dirty;
  if (r) *r = due ? rec->update : Rect{};
  return due;
}

HDC BeginPaint(HWND w) {
  WindowRec* rec = Live(w);
  if (!rec) return nullptr;
  Validate(*rec);
  if (rec->paintDC) FreeWindowDC(rec->paintDC);
  rec->paintDC = MakeWindowDC(w);
  return rec->paintDC;
}

bool EndPaint(HWND w) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  if (rec->paintDC) FreeWindowDC(rec->paintDC);
  rec->paintDC = nullptr;
  return true;
}

bool InvalidateRect(HWND w, const Rect* r, bool) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  Invalidate(*rec, r);
  return true;
}

bool UpdateWindow(HWND w) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  if (rec->dirty && rec->Showing()) {
    const Rect before = rec->update;
    SendMessageA(w, WM_PAINT, 0, 0);
    ValidateIfUnpainted(w, before);
  }
  return true;
}

}  // namespace plat
