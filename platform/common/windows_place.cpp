// Placement, visibility, z-order and activation.
#include <algorithm>

#include "platform/common/windows.h"

namespace plat::detail {

namespace {

// Places, shows, orders and activates windows by editing the shared records behind Windows() and
// telling the backend of the change. zOrder runs from topmost to bottom, so a search from its
// front finds the uppermost match first. MoveWindow and SetWindowPos both go through Place, and
// activation passes through SetActiveWindow. Messages are sent in the middle of these calls and a
// handler may destroy the window, so liveness is tested again afterwards.
constexpr int SW_SHOWNOACTIVATE = 4, SW_SHOWNA = 8;

LPARAM PackWords(int low, int high) {
  // The masks keep the low 16 bits, so a negative coordinate cannot spill into the other word:
  // (-5, 20) packs to 0x0014FFFB.
  return static_cast<LPARAM>((static_cast<std::uint32_t>(low) & 0xFFFF) |
                             ((static_cast<std::uint32_t>(high) & 0xFFFF) << 16));
}

void Place(WindowRec& rec, const Rect& r) {
  const Rect old = rec.rect;
  if (old == r) return;
  const int oldW = old.right - old.left, oldH = old.bottom - old.top;
  rec.rect = r;
  const bool resized = rec.Width() != oldW || rec.Height() != oldH;
  const bool moved = r.left != old.left || r.top != old.top;
  if (resized) {
    // rec.rect already holds the new size here, so the old one is passed along; it is the row
    // length of the pixels still stored.
    ResizeBackingStore(rec, oldW, oldH);
    if (rec.classStyle & (CS_HREDRAW | CS_VREDRAW)) {
      Invalidate(rec, nullptr);
    } else {
      // Just the uncovered strips need paint. Growing 100x80 to 150x80 gives right {100,0,150,80},
      // while below is empty and Invalidate drops it; a shrinking side is dropped the same way.
      Rect right{oldW, 0, rec.Width(), rec.Height()}, below{0, oldH, rec.Width(), rec.Height()};
      Invalidate(rec, &right);
      Invalidate(rec, &below);
    }
  }
  backend::WindowPlaced(rec);
  if (moved) SendMessageA(&rec, WM_MOVE, 0, PackWords(r.left, r.top));
  // The WM_MOVE handler may have destroyed the window; the record itself outlives that, so alive
  // can still be read.
  if (resized && rec.alive) SendMessageA(&rec, WM_SIZE, 0, PackWords(rec.Width(), rec.Height()));
}

}  // namespace

HWND WindowAt(Point p) {
  for (HWND w : Windows().zOrder) {
    if (!w->Showing()) continue;
    const Rect& r = w->rect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return w;
  }
  return nullptr;
}

void BringToTop(HWND w) {
  auto& z = Windows().zOrder;
  auto it = std::find(z.begin(), z.end(), w);
  // A window no longer in the order is not put back.
  if (it == z.end()) return;
  z.erase(it);
  z.insert(z.begin(), w);
}

// With no other showing window, next stays null and nothing is active afterwards.
void ActivateNextAfter(HWND w) {
  HWND next = nullptr;
  for (HWND other : Windows().zOrder)
    if (other != w && other->Showing() && !other->destroying) {
      next = other;
      break;
    }
  SetActiveWindow(next);
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

bool ShowWindow(HWND w, int cmd) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  const bool wasVisible = rec->visible;
  const bool wasShowing = rec->Showing();
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return false;
      rec->visible = false;
      backend::WindowShown(*rec);
      if (Windows().active == w) ActivateNextAfter(w);
      return wasVisible;
    case SW_MINIMIZE:
      rec->visible = true;
      rec->minimized = true;
      backend::WindowShown(*rec);
      if (Windows().active == w) ActivateNextAfter(w);
      return wasVisible;
    case SW_RESTORE:
    case 1:  // show normal
      rec->minimized = false;
      [[fallthrough]];
    // Other commands leave minimized as it is; just the restore cases above clear it.
    default:
      rec->visible = true;
      if (!wasShowing && rec->Showing()) Invalidate(*rec, nullptr);
      backend::WindowShown(*rec);
      if (cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA) SetActiveWindow(w);
      return wasVisible;
  }
}

bool SetForegroundWindow(HWND w) {
  if (!Live(w)) return false;
  SetActiveWindow(w);
  return true;
}

bool MoveWindow(HWND w, int x, int y, int width, int height, bool) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  Place(*rec, {x, y, x + std::max(0, width), y + std::max(0, height)});
  return true;
}

bool SetWindowPos(HWND w, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  Rect r = rec->rect;
  if (!(flags & SWP_NOMOVE)) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    r = {x, y, x + width, y + height};
  }
  if (!(flags & SWP_NOSIZE)) {
    // Measured from r.left after any move, so both changes reach Place as one rectangle.
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  Place(*rec, r);
  if (!Live(w)) return true;
  if (!(flags & SWP_NOZORDER)) {
    auto& z = Windows().zOrder;
    if (Live(insertAfter) && insertAfter != w) {
      z.erase(std::remove(z.begin(), z.end(), w), z.end());
      // The search runs after the removal, so the position is right: with A, B, W and insertAfter
      // A the order becomes A, W, B.
      z.insert(std::find(z.begin(), z.end(), insertAfter) + 1, w);
    } else {
      BringToTop(w);  // no window, or a special value: the top of the order
    }
  }
  if (!(flags & SWP_NOACTIVATE) && rec->visible) SetActiveWindow(w);
  return true;
}

bool GetWindowRect(HWND w, Rect* r) {
  WindowRec* rec = Live(w);
  if (!rec || !r) return false;
  *r = rec->rect;
  return true;
}

HWND GetActiveWindow() { return Windows().active; }

// The window losing activation hears first (WA_INACTIVE, lParam the new
// window), then the new one (WA_ACTIVE, lParam the old window).
HWND SetActiveWindow(HWND w) {
  WindowTable& t = Windows();
  WindowRec* rec = Live(w);
  if (w && !rec) return nullptr;
  HWND old = t.active;
  if (old == w) {
    if (rec) {
      BringToTop(w);
      backend::WindowRaised(*rec);
    }
    return old;
  }
  t.active = w;
  if (rec) {
    BringToTop(w);
    backend::WindowRaised(*rec);
  }
  if (Live(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w));
  if (rec && Live(w) && t.active == w)
    SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return Live(old) ? old : nullptr;
}

}  // namespace plat
