// Input from the backends turned into messages, once for both: routing to the
// capturing window or the window under the pointer, packed positions,
// double clicks, key messages; plus capture, cursors and icons.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/common/queue.h"
#include "platform/common/windows.h"

namespace plat::detail {

namespace {

constexpr std::uint32_t DoubleClickMs = 500;
constexpr int DoubleClickSlack = 2;  // pixels either way
constexpr WPARAM MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8;

struct LastPress {
  HWND window = nullptr;
  int button = -1;
  std::uint32_t time = 0;
  Point at;
};

struct InputState {
  Point pointer;
  bool buttons[2] = {false, false};
  bool keys[256] = {};
  LastPress last;
};

InputState& Input() {
  static InputState state;
  return state;
}

WPARAM MouseFlags() {
  const InputState& s = Input();
  WPARAM f = 0;
  if (s.buttons[0]) f |= MK_LBUTTON;
  if (s.buttons[1]) f |= MK_RBUTTON;
  if (s.keys[VK_SHIFT]) f |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

bool Contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The capturing window gets every mouse message; otherwise the window under
// the pointer, when the pointer really is over it.
HWND RouteMouse(HWND over, Point screen) {
  if (WindowRec* cap = Live(Windows().capture)) return cap;
  if (!over) return WindowAt(screen);
  WindowRec* rec = Live(over);
  return rec && rec->Showing() && Contains(rec->rect, screen) ? rec : nullptr;
}

// Window coordinates as unsigned 16-bit words: left of or above the window
// (seen only under capture) arrives as 65,536 minus the distance.
LPARAM PackPosition(HWND target, Point screen) {
  const std::uint32_t x = static_cast<std::uint32_t>(screen.x - target->rect.left) & 0xFFFF;
  const std::uint32_t y = static_cast<std::uint32_t>(screen.y - target->rect.top) & 0xFFFF;
  return static_cast<LPARAM>(x | (y << 16));
}

bool IsDoubleClick(HWND target, int button, Point screen, std::uint32_t now) {
  const LastPress& l = Input().last;
  return (target->classStyle & CS_DBLCLKS) && l.window == target && l.button == button &&
         now - l.time <= DoubleClickMs && std::abs(screen.x - l.at.x) <= DoubleClickSlack &&
         std::abs(screen.y - l.at.y) <= DoubleClickSlack;
}

}  // namespace

void InputPointerMoved(HWND over, Point screen) {
  Input().pointer = screen;
  HWND target = RouteMouse(over, screen);
  if (target) PostMouseMove(target, MouseFlags(), PackPosition(target, screen));
}

void InputPointerAt(Point screen) { Input().pointer = screen; }

bool InputButtonHeld() { return Input().buttons[0] || Input().buttons[1]; }

void InputButton(HWND over, Point screen, int button, bool pressed) {
  if (button < 0 || button > 1) return;
  InputState& s = Input();
  s.pointer = screen;
  s.buttons[button] = pressed;
  HWND target = RouteMouse(over, screen);
  if (!target) return;
  std::uint32_t msg;
  if (!pressed) {
    msg = button == 0 ? WM_LBUTTONUP : WM_RBUTTONUP;
  } else {
    const std::uint32_t now = backend::Now();
    if (IsDoubleClick(target, button, screen, now)) {
      msg = button == 0 ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
      s.last = {};  // a third press starts over
    } else {
      msg = button == 0 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
      s.last = {target, button, now, screen};
    }
  }
  Post(target, msg, MouseFlags(), PackPosition(target, screen));
}

// Key messages go to the active window. With Alt held they are system keys
// (WM_SYSKEYDOWN/UP), which the default window procedure turns into system
// commands (Alt+F4: close). lParam: repeat count 1, bit 29 Alt held, bit 30
// the key was down before, bit 31 released.
void InputKey(HWND focus, int virtualKey, bool pressed, bool autoRepeat) {
  const int vk = virtualKey & 0xFF;
  InputState& s = Input();
  const bool wasDown = s.keys[vk] || autoRepeat;
  s.keys[vk] = pressed;
  HWND target = Live(Windows().active);
  if (!target) target = Live(focus);
  if (!target) return;
  const bool alt = s.keys[VK_MENU];
  const bool sys = alt || vk == VK_MENU;
  const std::uint32_t msg =
      pressed ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  std::uint32_t lp = 1;
  if (alt) lp |= 1u << 29;
  if (wasDown || !pressed) lp |= 1u << 30;
  if (!pressed) lp |= 1u << 31;
  Post(target, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(lp));
}

void InputCloseRequest(HWND w) {
  if (Live(w)) Post(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputFocus(HWND w, bool gained) {
  if (Live(w)) Post(w, InternalFocus, gained ? 1 : 0, 0);
}

void InputMinimized(HWND w, bool minimized) {
  if (WindowRec* rec = Live(w)) rec->minimized = minimized;
}

void InputMovedByWindowManager(HWND w, Point topLeft) {
  WindowRec* rec = Live(w);
  if (!rec) return;
  const int width = rec->Width(), height = rec->Height();
  rec->rect = {topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
}

void InputSessionEnding() {
  // A copy: a handler may take a window out of the order.
  const std::vector<HWND> windows = Windows().zOrder;
  for (HWND w : windows) SendMessageA(w, WM_ENDSESSION, 1, 0);
}

void ResetInputState() { Input() = InputState{}; }

bool ShiftHeld() { return Input().keys[VK_SHIFT]; }
bool CtrlHeld() { return Input().keys[VK_CONTROL]; }

// ---- Icons -----------------------------------------------------------------

namespace {
std::map<std::string, std::vector<IconPixels>>& IconArt() {
  static std::map<std::string, std::vector<IconPixels>> art;
  return art;
}
std::map<std::string, std::unique_ptr<IconRec>>& IconRecords() {
  static std::map<std::string, std::unique_ptr<IconRec>> records;
  return records;
}
}  // namespace

const std::vector<IconPixels>* IconSizesOf(HICON icon) {
  if (!icon) return nullptr;
  auto it = IconArt().find(icon->name);
  return it == IconArt().end() || it->second.empty() ? nullptr : &it->second;
}

const IconPixels* IconPixelsOf(HICON icon) {
  const std::vector<IconPixels>* sizes = IconSizesOf(icon);
  return sizes ? &sizes->front() : nullptr;
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

void SetIconPixels(const char* name, const std::uint32_t* argb, int width, int height) {
  if (!name || !argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return;
  // The first size registered stays first: it is the one shown where only
  // one size is taken.
  std::vector<IconPixels>& sizes = IconArt()[name];
  auto same = std::find_if(sizes.begin(), sizes.end(), [&](const IconPixels& p) {
    return p.width == width && p.height == height;
  });
  IconPixels& p = same != sizes.end() ? *same : sizes.emplace_back();
  p.argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
  p.width = width;
  p.height = height;
}

// Any icon name gives a handle; its pixels are looked up when a window shows
// it, so the artwork may be registered before or after loading.
HICON LoadIconA(HINSTANCE, const char* name) {
  if (!name || reinterpret_cast<std::uintptr_t>(name) < 0x10000) return nullptr;
  auto& slot = IconRecords()[name];
  if (!slot) {
    slot = std::make_unique<IconRec>();
    slot->name = name;
  }
  return slot.get();
}

// ---- Cursors ---------------------------------------------------------------

HCURSOR LoadCursorA(HINSTANCE, const char* name) {
  static CursorRec arrow{CursorRec::Shape::Arrow}, hand{CursorRec::Shape::Hand};
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id == 32512) return &arrow;  // the system arrow
  if (id == 32649) return &hand;   // the system hand
  if (id < 0x10000) return nullptr;
  if (std::strcmp(name, "HANDPOINT") == 0) return &hand;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR c) {
  WindowTable& t = Windows();
  HCURSOR old = t.cursor;
  if (c != old) {
    t.cursor = c;
    backend::CursorChanged(c);
  }
  return old;
}

// ---- Capture and pointer ---------------------------------------------------

HWND SetCapture(HWND w) {
  WindowTable& t = Windows();
  HWND old = Live(t.capture);
  if (!Live(w)) return old;
  t.capture = w;
  backend::CaptureChanged(w);
  if (old && old != w) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w));
  return old;
}

bool ReleaseCapture() {
  WindowTable& t = Windows();
  HWND old = Live(t.capture);
  t.capture = nullptr;
  backend::CaptureChanged(nullptr);
  if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HCURSOR GetCursor() { return Windows().cursor; }

HWND GetCapture() { return Live(Windows().capture); }

bool GetCursorPos(Point* p) {
  if (!p) return false;
  *p = Input().pointer;
  return true;
}

}  // namespace plat
