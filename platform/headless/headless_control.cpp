// The control calls of the headless backend.
#include <algorithm>

#include "platform/common/backend.h"
#include "platform/common/queue.h"
#include "platform/common/windows.h"
#include "platform/headless/control.h"
#include "platform/headless/headless_state.h"

namespace plat::headless {

namespace {

// Lets a test drive the program from outside: it moves the virtual clock, queues pointer and key
// input through the shared input code, and reads window state and pixels back. Input calls just
// queue messages; nothing is handled until Advance, Deliver or a message loop takes them. Clock
// and input calls also go through Touch, which gives the idle policy in Pump its full limit again.
// The view calls read the same records the program works on, so they show its state at that
// moment.
constexpr int DeliveryLimit = 1000000;  // per step: a program posting for ever cannot hang a test

void Touch() { TheState().idleSpent = 0; }

void DeliverWaiting() {
  Message m;
  // Messages posted by handlers during the loop are taken too, until none is left or the limit is
  // reached.
  for (int i = 0; i < DeliveryLimit && detail::TakeMessage(&m, nullptr, 0, 0, true, false); ++i) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

bool Reached(std::uint32_t when, std::uint32_t now) {
  return static_cast<std::int32_t>(now - when) >= 0;
}

}  // namespace

void Reset() {
  detail::ResetWindows();
  detail::ResetQueue();
  detail::ResetInputState();
  TheState() = State{};
}

void SetScreenSize(int width, int height) {
  TheState().screen = {std::max(1, width), std::max(1, height)};
}

void SetScreenOrigin(int x, int y) { TheState().screenOrigin = {x, y}; }

// ---- Clock -----------------------------------------------------------------

std::uint32_t Now() { return TheState().clock; }

void SetClock(std::uint32_t ms) {
  TheState().clock = ms;
  Touch();
}

void AdvanceClock(std::uint32_t ms) {
  TheState().clock += ms;
  Touch();
}

// Steps from timer to timer so that handlers see the clock at the time their timer falls due. From
// 1000 with ms 50 and a 20 ms timer, the clock stops at 1020 and 1040, then at 1050.
void Advance(std::uint32_t ms) {
  State& s = TheState();
  Touch();
  const std::uint32_t end = s.clock + ms;
  for (;;) {
    DeliverWaiting();
    if (Reached(end, s.clock)) break;  // handlers may have polled the clock past the end
    const std::uint32_t left = end - s.clock;
    const std::uint32_t wait = detail::MsUntilNextTimer();
    // A timer due exactly at the end counts here as well; the last delivery still brings its
    // message.
    if (wait >= left) {
      s.clock = end;
      DeliverWaiting();
      break;
    }
    // At least 1 ms, or a wait of 0 would leave the clock standing and the loop would not end.
    s.clock += std::max<std::uint32_t>(wait, 1);
  }
  // A handler that ran its own message loop may have used up idle time meanwhile.
  Touch();
}

void Deliver() { Advance(0); }

bool AdvanceTowards(std::uint32_t until) {
  State& s = TheState();
  if (Reached(until, s.clock)) return false;
  const std::uint32_t left = until - s.clock;
  // With 30 ms left, a timer due in 50 moves the clock by 30, one due in 10 by 10, and one already
  // due by 1, so a hook that calls this repeatedly does reach until.
  s.clock += std::min(left, std::max<std::uint32_t>(detail::MsUntilNextTimer(), 1));
  Touch();
  return true;
}

// ---- Pointer and keyboard --------------------------------------------------

void MovePointer(int x, int y) {
  Touch();
  detail::InputPointerMoved(nullptr, {x, y});
}

Point Pointer() {
  Point p;
  GetCursorPos(&p);
  return p;
}

void PressButton(int button) {
  Touch();
  detail::InputButton(nullptr, Pointer(), button, true);
}

void ReleaseButton(int button) {
  Touch();
  detail::InputButton(nullptr, Pointer(), button, false);
}

void Click(int x, int y, int button) {
  MovePointer(x, y);
  PressButton(button);
  ReleaseButton(button);
}

// The clock does not move between the calls, so both presses happen at the same virtual time and
// place.
void DoubleClick(int x, int y, int button) {
  Click(x, y, button);
  PressButton(button);
  ReleaseButton(button);
}

void KeyDown(int virtualKey) {
  Touch();
  detail::InputKey(nullptr, virtualKey, true, false);
}

void KeyUp(int virtualKey) {
  Touch();
  detail::InputKey(nullptr, virtualKey, false, false);
}

void TypeKey(int virtualKey) {
  KeyDown(virtualKey);
  KeyUp(virtualKey);
}

// ---- Windows ---------------------------------------------------------------

bool Inspect(HWND w, WindowView* view) {
  WindowRec* rec = detail::Live(w);
  if (!rec || !view) return false;
  view->rect = rec->rect;
  view->visible = rec->visible;
  view->minimized = rec->minimized;
  view->active = detail::Windows().active == w;
  view->toolWindow = (rec->exStyle & WS_EX_TOOLWINDOW) != 0;
  view->needsPaint = rec->dirty;
  view->caption = rec->caption;
  view->style = rec->style;
  view->exStyle = rec->exStyle;
  return true;
}

// A copy of the z-order, hidden and minimized windows included.
std::vector<HWND> LiveWindows() { return detail::Windows().zOrder; }

bool DesktopWouldDrag(HWND w, int x, int y) {
  const WindowRec* rec = detail::Live(w);
  return rec && rec->dragTest && rec->dragTest(rec->dragOwner, x, y);
}

std::uint32_t WindowPixel(HWND w, int x, int y) {
  WindowRec* rec = detail::Live(w);
  if (!rec || x < 0 || y < 0 || x >= rec->Width() || y >= rec->Height() || rec->pixels.empty())
    return 0;
  return rec->pixels[static_cast<std::size_t>(y) * rec->Width() + x];
}

std::vector<std::uint32_t> WindowPixels(HWND w) {
  std::vector<std::uint32_t> out;
  CopyWindowPixels(w, out);
  return out;
}

void CopyWindowPixels(HWND w, std::vector<std::uint32_t>& into) {
  WindowRec* rec = detail::Live(w);
  if (!rec) {
    into.clear();
    return;
  }
  const std::size_t n = static_cast<std::size_t>(std::max(rec->Width(), 0)) *
                        static_cast<std::size_t>(std::max(rec->Height(), 0));
  // assign reuses the vector's memory and writes each word once.
  if (rec->pixels.size() >= n)
    into.assign(rec->pixels.begin(), rec->pixels.begin() + static_cast<std::ptrdiff_t>(n));
  else
    into.assign(n, 0);
}

std::uint32_t ScreenPixel(int x, int y) {
  for (HWND w : detail::Windows().zOrder) {
    if (!w->Showing()) continue;
    const Rect& r = w->rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return WindowPixel(w, x - r.left, y - r.top);
  }
  return 0;
}

std::vector<std::uint32_t> ScreenPixels() {
  const Size s = TheState().screen;
  std::vector<std::uint32_t> screen(static_cast<std::size_t>(s.cx) * s.cy, 0);
  const auto& z = detail::Windows().zOrder;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {  // bottom first, so upper windows cover
    WindowRec* w = *it;
    if (!w->Showing() || w->pixels.empty()) continue;
    const int x0 = std::max(0, w->rect.left), x1 = std::min(s.cx, w->rect.right);
    const int y0 = std::max(0, w->rect.top), y1 = std::min(s.cy, w->rect.bottom);
    if (x0 >= x1) continue;
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* from = w->pixels.data() +
                                  static_cast<std::size_t>(y - w->rect.top) * w->Width() +
                                  (x0 - w->rect.left);
      std::copy(from, from + (x1 - x0), screen.data() + static_cast<std::size_t>(y) * s.cx + x0);
    }
  }
  return screen;
}

CursorShape Cursor() {
  HCURSOR c = detail::Windows().cursor;
  if (!c) return CursorShape::None;
  // Any shape other than Hand is reported as Arrow.
  return c->shape == CursorRec::Shape::Hand ? CursorShape::Hand : CursorShape::Arrow;
}

// ---- Idle ------------------------------------------------------------------

void SetIdleHook(IdleHook hook) { TheState().hook = std::move(hook); }

void SetIdleLimit(std::uint32_t ms) { TheState().idleLimit = ms; }

}  // namespace plat::headless
