// Classes, window records, window longs, captions, the seams towards the
// graphics half, and screen metrics.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/common/queue.h"
#include "platform/common/seams.h"
#include "platform/common/windows.h"

namespace plat::detail {

namespace {
// Keeps the window classes and records, and answers for windows by handle. A handle is the address
// of a WindowRec, and the set here holds the address of each record made, so Live can test a value
// before reading through it. CreateWindowExA enters a record in this set, the table and the
// z-order before it sends WM_CREATE. DestroyWindow sends the closing messages while the window
// still counts as live, then marks it dead but leaves the record in the table. The public calls
// start from Live and fail quietly on a dead or unknown handle.
std::unordered_set<const WindowRec*>& Known() {
  static std::unordered_set<const WindowRec*> known;
  return known;
}
}  // namespace

WindowTable& Windows() {
  static WindowTable table;
  return table;
}

// Records are never freed and Known() only grows, so a handle found once
// stays known: the last one found skips the set (a paint asks about the
// same window many times).
WindowRec* Live(HWND w) {
  static thread_local const WindowRec* lastKnown = nullptr;
  if (!w) return nullptr;
  if (w != lastKnown) {
    // Looked up by address alone, so an unknown value is never dereferenced.
    if (!Known().count(w)) return nullptr;
    lastKnown = w;
  }
  // Being known just means that a record exists; alive is read on each call, as the window may
  // have died since it was cached.
  return w->alive ? w : nullptr;
}

// Expects w.rect to hold the new size already. Pixels in the overlap of old and new size keep
// their place, and new ones start at 0.
void ResizeBackingStore(WindowRec& w, int oldWidth, int oldHeight) {
  const int width = std::max(0, w.Width()), height = std::max(0, w.Height());
  if (width == oldWidth && height == oldHeight &&
      w.pixels.size() == static_cast<std::size_t>(width) * height)
    return;
  std::vector<std::uint32_t> fresh(static_cast<std::size_t>(width) * height, 0);
  const int keepW = std::min(width, oldWidth), keepH = std::min(height, oldHeight);
  // The size test keeps the row copies inside the old buffer. For a new window the old size is
  // 0x0, so keepW is 0 and nothing is copied.
  if (keepW > 0 && w.pixels.size() >= static_cast<std::size_t>(oldWidth) * oldHeight) {
    for (int y = 0; y < keepH; ++y) {
      // Rows are copied one by one because their length changes: going from 4 to 6 pixels wide,
      // row 1 moves from offset 4 to offset 6.
      const std::uint32_t* from = w.pixels.data() + static_cast<std::size_t>(y) * oldWidth;
      std::copy(from, from + keepW, fresh.data() + static_cast<std::size_t>(y) * width);
    }
  }
  w.pixels.swap(fresh);
}

void ResetWindows() {
  WindowTable& t = Windows();
  for (auto& rec : t.records) {
    // Windows that DestroyWindow already ended were reported to the backend then, so they are not
    // reported twice.
    if (rec->alive) backend::WindowDestroyed(*rec);
    rec->alive = false;
    rec->native.reset();
    // Swapping with an empty vector gives the memory back, which clear() would not; the dead
    // record itself stays, so old handles remain known and Live returns null for them.
    std::vector<std::uint32_t>().swap(rec->pixels);
  }
  t.classes.clear();
  t.zOrder.clear();
  t.active = nullptr;
  t.capture = nullptr;
  t.cursor = nullptr;
}

// ---- Seams -----------------------------------------------------------------

WindowPixels WindowBackingStore(HWND w) {
  WindowRec* rec = Live(w);
  if (!rec || rec->pixels.empty()) return {};
  // The pointer goes into the record's own buffer and is good until the window is resized,
  // destroyed or reset.
  return {rec->pixels.data(), rec->Width(), rec->Height()};
}

void WindowPixelsChanged(HWND w, const Rect& changed) {
  WindowRec* rec = Live(w);
  if (!rec) return;
  // Clipped to the window: {-10,70,30,95} in a 100x80 window becomes {0,70,30,80}. A rectangle
  // wholly outside ends up empty and is not passed on.
  Rect r{std::max(0, changed.left), std::max(0, changed.top), std::min(rec->Width(), changed.right),
         std::min(rec->Height(), changed.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return;
  backend::WindowPixelsChanged(*rec, r);
}

Size ScreenSize() { return backend::Screen(); }

}  // namespace plat::detail

namespace plat {

using namespace detail;

HINSTANCE ModuleInstance() {
  // Only the address matters: it is non-null and the same on every call.
  static int module = 0;
  return &module;
}

std::uint16_t RegisterClassA(const WindowClass& wc) {
  if (!wc.className || !wc.proc) return 0;
  auto& classes = Windows().classes;
  for (const ClassRec& c : classes)
    if (c.name == wc.className) return 0;  // exists already: fails harmlessly
  ClassRec rec;
  rec.name = wc.className;
  rec.wc = wc;
  rec.wc.className = nullptr;  // the name lives in rec.name
  classes.push_back(std::move(rec));
  // The count after adding, so the first class gets 1 and 0 is left to mean failure.
  return static_cast<std::uint16_t>(classes.size());
}

HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* windowName,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent, void*,
                     HINSTANCE, void*) {
  if (!className) return nullptr;
  WindowTable& t = Windows();
  const ClassRec* cls = nullptr;
  for (const ClassRec& c : t.classes)
    if (c.name == className) cls = &c;
  if (!cls) return nullptr;

  auto rec = std::make_unique<WindowRec>();
  // Copied out of the class, so the window does not depend on the class list later.
  rec->proc = cls->wc.proc;
  rec->classStyle = cls->wc.style;
  rec->icon = cls->wc.icon;
  rec->style = style;
  rec->exStyle = exStyle;
  rec->caption = windowName ? windowName : "";
  rec->parent = Live(parent);
  rec->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
  rec->serial = t.nextSerial++;
  ResizeBackingStore(*rec, 0, 0);
  HWND w = rec.get();
  // Must come before WM_CREATE is sent, or Live would reject the handle inside the handler.
  Known().insert(w);
  t.records.push_back(std::move(rec));
  t.zOrder.insert(t.zOrder.begin(), w);
  backend::WindowCreated(*w);
  SendMessageA(w, WM_CREATE, 0, 0);
  // Null if the WM_CREATE handler destroyed the window.
  return Live(w);
}

bool DestroyWindow(HWND w) {
  WindowRec* rec = Live(w);
  if (!rec || rec->destroying) return false;
  rec->destroying = true;
  WindowTable& t = Windows();
  // Hidden first, so activation moves on before the window hears of its end.
  if (rec->visible) {
    rec->visible = false;
    backend::WindowShown(*rec);
  }
  if (t.active == w) ActivateNextAfter(w);
  if (t.capture == w) {
    t.capture = nullptr;
    backend::CaptureChanged(nullptr);
  }
  SendMessageA(w, WM_DESTROY, 0, 0);
  SendMessageA(w, WM_NCDESTROY, 0, 0);
  rec->alive = false;
  rec->dragTest = nullptr;  // its owner may go with the window
  rec->dragOwner = nullptr;
  if (t.active == w) t.active = nullptr;
  if (t.capture == w) t.capture = nullptr;
  t.zOrder.erase(std::remove(t.zOrder.begin(), t.zOrder.end(), w), t.zOrder.end());
  ForgetWindowMessages(w);
  if (rec->paintDC) FreeWindowDC(rec->paintDC);
  rec->paintDC = nullptr;
  backend::WindowDestroyed(*rec);
  rec->native.reset();
  std::vector<std::uint32_t>().swap(rec->pixels);
  return true;
}

bool IsWindow(HWND w) { return Live(w) != nullptr; }

bool IsWindowVisible(HWND w) {
  WindowRec* rec = Live(w);
  return rec && rec->visible;
}

bool IsIconic(HWND w) {
  WindowRec* rec = Live(w);
  return rec && rec->minimized;
}

std::intptr_t GetWindowLongA(HWND w, int index) {
  WindowRec* rec = Live(w);
  if (!rec) return 0;
  switch (index) {
    case GWL_USERDATA: return rec->userData;
    case GWL_STYLE: return static_cast<std::intptr_t>(rec->style);
    case GWL_EXSTYLE: return static_cast<std::intptr_t>(rec->exStyle);
    // An unknown index gives 0, which a caller cannot tell from a stored 0 or a dead window.
    default: return 0;
  }
}

std::intptr_t SetWindowLongA(HWND w, int index, std::intptr_t value) {
  WindowRec* rec = Live(w);
  if (!rec) return 0;
  std::intptr_t old = 0;
  switch (index) {
    case GWL_USERDATA:
      old = rec->userData;
      rec->userData = value;
      break;
    case GWL_STYLE:
      old = static_cast<std::intptr_t>(rec->style);
      rec->style = static_cast<std::uint32_t>(value);
      backend::WindowStyled(*rec);
      break;
    case GWL_EXSTYLE:
      old = static_cast<std::intptr_t>(rec->exStyle);
      rec->exStyle = static_cast<std::uint32_t>(value);
      backend::WindowStyled(*rec);
      break;
    default: break;
  }
  return old;
}

bool SetWindowTextA(HWND w, const char* text) {
  WindowRec* rec = Live(w);
  if (!rec) return false;
  rec->caption = text ? text : "";
  backend::WindowCaptioned(*rec);
  return true;
}

void SetWindowDragTest(HWND w, DragSpotTest test, void* owner) {
  WindowRec* rec = Live(w);
  if (!rec) return;
  rec->dragTest = test;
  rec->dragOwner = test ? owner : nullptr;
  backend::WindowDragTested(*rec);
}

void SetApplicationClass(const std::string& name) {
  WindowTable& t = Windows();
  t.applicationClass = name;
  for (auto& rec : t.records)
    if (rec->alive) backend::WindowClassed(*rec);
}

// Every window is top-level on this platform; the parent is only recorded.
HWND SetParent(HWND w, HWND parent) {
  WindowRec* rec = Live(w);
  if (!rec) return nullptr;
  HWND old = rec->parent;
  // A null or dead parent is recorded as null.
  rec->parent = Live(parent);
  return old;
}

HDC GetDC(HWND w) { return Live(w) ? MakeWindowDC(w) : nullptr; }

int ReleaseDC(HWND, HDC dc) {
  if (!dc) return 0;
  FreeWindowDC(dc);
  return 1;
}

int GetSystemMetrics(int index) {
  const Size s = backend::Screen();
  if (index == SM_CXSCREEN) return s.cx;
  if (index == SM_CYSCREEN) return s.cy;
  return 0;
}

bool GetPrimaryDisplayRect(Rect* r) {
  if (!r) return false;
  // The right and bottom edges are exclusive: origin (100, 50) with a 1024x768 screen gives
  // {100,50,1124,818}.
  const Size s = backend::Screen();
  const Point o = backend::ScreenOrigin();
  *r = {o.x, o.y, o.x + s.cx, o.y + s.cy};
  return true;
}

std::uint32_t GetTickCount() { return backend::Now(); }

}  // namespace plat
