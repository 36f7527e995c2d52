#include "winfw/window.h"

using namespace plat;

namespace {

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, which Dispatch counts as a second
// press.
constexpr std::uint32_t FrameworkClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;  // 11
constexpr std::uint32_t FrameworkWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr std::uint32_t SetSizeFlags = SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

// Unpacks two 16-bit values from one parameter, each as 0..65535: 0x00140032 gives 50 here and 20
// from HighWord.
int LowWord(LPARAM v) { return static_cast<int>(static_cast<std::uintptr_t>(v) & 0xFFFF); }
int HighWord(LPARAM v) { return static_cast<int>((static_cast<std::uintptr_t>(v) >> 16) & 0xFFFF); }

}  // namespace

FontDescription DefaultFontDescription = [] {
  FontDescription fd;
  // Negative asks for a character height of 13 units, not a cell height.
  fd.height = -13;
  fd.weight = 400;
  fd.charSet = 1;
  const char face[] = "Arial";
  // sizeof counts the closing zero, so six bytes are copied for "Arial".
  for (std::size_t i = 0; i < sizeof face; ++i) fd.faceName[i] = face[i];
  return fd;
}();

HICON MainIcon = nullptr;

HFONT DefaultFont() {
  // Created on the first call and shared afterwards; a later change to DefaultFontDescription has
  // no effect on it.
  static HFONT font = CreateFontIndirectA(&DefaultFontDescription);
  return font;
}

TWin::~TWin() { Destroy(); }

// ---- Creation and destruction ----------------------------------------------

void TWin::Create() {
  BeforeCreate();
  // Must precede RegisterWindowClass, which copies WindowProc into the class.
  WindowProc = &TWin::FrameworkWindowProc;
  RegisterWindowClass(FrameworkClassName);
  Handle = CreateWindowExA(0, FrameworkClassName, FrameworkWindowName, FrameworkWindowStyle, 150,
                           150, 200, 170, nullptr, nullptr, ModuleInstance(), nullptr);
  OwnHandle = Handle;
  Link = std::make_unique<TControl>();
  Link->Kind = 1;
  Link->Window = this;
  // Until this is set the procedure finds no link, so messages sent during CreateWindowExA get
  // default handling and reach no handler.
  SetWindowLongA(Handle, GWL_USERDATA, reinterpret_cast<std::intptr_t>(Link.get()));
  SetExStyle(WS_EX_CONTROLPARENT);
  DC = GetDC(Handle);
  SelectObject(DC, DefaultFont());
  AfterCreate();
}

void TWin::RegisterWindowClass(const char* name) {
  WindowClass wc;
  wc.style = FrameworkClassStyle;
  wc.proc = WindowProc;
  wc.icon = MainIcon;
  wc.cursor = nullptr;  // the framework sets the arrow on every mouse move
  wc.className = name;
  RegisterClassA(wc);  // fails harmlessly when the class exists
}

void TWin::Destroy() {
  Stopped = true;  // the messages DestroyWindow sends must run no handler
  if (!BeforeDestroyDone) {
    // Set before the call, so a Destroy made from inside BeforeDestroy does not run it again.
    BeforeDestroyDone = true;
    BeforeDestroy();
  }
  if (Destroyed) return;
  Destroyed = true;
  HWND handle = Handle;
  Handle = nullptr;
  if (handle) {
    if (DC) ReleaseDC(handle, DC);
    DC = nullptr;
    DestroyWindow(handle);
  }
  // Freed only after DestroyWindow, whose messages still read the link through the window's user
  // data.
  Link.reset();
}

// WM_DESTROY reached a window that was not stopped: something other than its
// owner destroys it. BeforeDestroy runs now, while the window still exists;
// the link stays in place (WM_NCDESTROY still reads it) until the owner lets
// the object go.
void TWin::DestroyedFromOutside() {
  Stopped = true;  // Run returns after the message in hand
  if (!BeforeDestroyDone) {
    BeforeDestroyDone = true;
    BeforeDestroy();
  }
  HWND handle = Handle;
  Handle = nullptr;
  if (handle && DC) ReleaseDC(handle, DC);
  DC = nullptr;
  Destroyed = true;
}

// ---- The window procedure and dispatch -------------------------------------

LRESULT TWin::FrameworkWindowProc(HWND handle, std::uint32_t message, WPARAM wParam,
                                  LPARAM lParam) {
  auto* link = reinterpret_cast<TControl*>(GetWindowLongA(handle, GWL_USERDATA));
  if (!link) return DefWindowProcA(handle, message, wParam, lParam);
  TWin* window = link->Window;
  // Checked ahead of everything below, so a stopped window gets neither handlers nor default
  // processing.
  if (window->Stopped) return 0;
  if (link->Kind != 1) return DefWindowProcA(handle, message, wParam, lParam);
  if (message == WM_DESTROY) {
    link->Kind = 0;
    window->DestroyedFromOutside();
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongA(handle, GWL_USERDATA, 0);
    return 0;
  }
  // A zero high word marks a menu choice or a plain button click; these end here.
  if (message == WM_COMMAND && ((wParam >> 16) & 0xFFFF) == 0) return 0;
  Message record;
  record.hwnd = handle;
  record.message = message;
  record.wParam = wParam;
  record.lParam = lParam;
  bool callDefault = false;
  window->HandleMessage(record, callDefault);
  return callDefault ? DefWindowProcA(handle, message, wParam, lParam) : 0;
}

void TWin::HandleMessage(const Message& msg, bool& CallDefault) {
  // Stays true for handled messages too, so default processing follows every handler.
  CallDefault = true;
  const std::uint32_t number = msg.message & 0xFFFF;
  // Numbers from 0xC000 up are registered at run time and skip Dispatch.
  if (number == 0 || number >= 0xC000) return;
  TMessage m;
  m.Msg = number;
  m.WParam = msg.wParam;
  m.LParam = msg.lParam;
  Dispatch(m);
}

bool TWin::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return true;
    case WM_MOUSEMOVE: WMMouseMove(m); return true;
    case WM_LBUTTONDOWN: WMButton(m, true, 0); return true;
    case WM_LBUTTONDBLCLK: WMButton(m, true, 0); return true;  // one more press
    case WM_LBUTTONUP: WMButton(m, false, 0); return true;
    case WM_RBUTTONDOWN: WMButton(m, true, 1); return true;
    case WM_RBUTTONUP: WMButton(m, false, 1); return true;
    case WM_KEYDOWN: WMKey(m, true); return true;
    case WM_KEYUP: WMKey(m, false); return true;
    case WM_CHAR: WMChar(m); return true;
    case WM_TIMER: WMTimer(m); return true;
    case WM_USER + 1: WMUser(m); return true;
    default: return false;
  }
}

void TWin::WMPaint(TMessage&) { Paint(); }

void TWin::WMMouseMove(TMessage& m) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  MouseMove(LowWord(m.LParam), HighWord(m.LParam));
}

void TWin::WMButton(TMessage& m, bool pressed, std::int32_t button) {
  MouseButton(pressed, button, LowWord(m.LParam), HighWord(m.LParam));
}

void TWin::WMKey(TMessage& m, bool pressed) { KeyEvent(pressed, m.WParam); }

void TWin::WMChar(TMessage& m) { CharEvent(static_cast<std::uint8_t>(m.WParam & 0xFF)); }

void TWin::WMTimer(TMessage& m) { TimerEvent(m.WParam); }

void TWin::WMUser(TMessage& m) {
  UserEvent(static_cast<std::uint16_t>(m.WParam & 0xFFFF),
            static_cast<std::uint16_t>(LowWord(m.LParam)));
}

// ---- The message loop ------------------------------------------------------

void TWin::Run() {
  // Clears any earlier stop, so only one made while the loop runs ends it.
  Stopped = false;
  while (!Stopped) ProcessNextMessage();
}

void TWin::ProcessNextMessage() {
  Message msg;
  // Blocks until a message comes; the null window takes those of every window on this thread.
  if (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Filters on the handle as created, even after the window went: a filter of
// no window would take every window's messages.
void TWin::PumpWindowMessage() {
  if (!OwnHandle) return;
  Message msg;
  // Handles at most one message and returns at once when none is waiting.
  if (PeekMessageA(&msg, OwnHandle, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ---- Placement and appearance ----------------------------------------------

void TWin::MoveTo(int x, int y) { MoveWindow(Handle, x, y, Width(), Height(), true); }

int TWin::Width() {
  // Measures the whole window, frame and caption included, in screen coordinates.
  Rect r;
  GetWindowRect(Handle, &r);
  return r.right - r.left;
}

int TWin::Height() {
  Rect r;
  GetWindowRect(Handle, &r);
  return r.bottom - r.top;
}

int TWin::Left() {
  Rect r;
  GetWindowRect(Handle, &r);
  return r.left;
}

int TWin::Top() {
  Rect r;
  GetWindowRect(Handle, &r);
  return r.top;
}

void TWin::SetSize(int width, int height) {
  // SWP_NOMOVE makes the two zeros ignored, so the position is kept.
  SetWindowPos(Handle, nullptr, 0, 0, width, height, SetSizeFlags);
}

void TWin::Show() {
  ShowWindow(Handle, SW_SHOW);
  SetForegroundWindow(Handle);
  // Paints at once if anything needs it, without waiting for the message loop.
  UpdateWindow(Handle);
}

void TWin::ShowAsToolWindow(const std::string& caption, int width, int height) {
  SetCaption(caption);
  SetStyle(0);
  SetExStyle(WS_EX_TOOLWINDOW);
  SetSize(width, height);
  MoveTo(GetSystemMetrics(SM_CXSCREEN) / 2 - Width() / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - 60);
  Show();
}

void TWin::SetStyle(std::uint32_t style) {
  // Replaces the whole style word, so the caller must include the bits it wants kept.
  SetWindowLongA(Handle, GWL_STYLE, static_cast<std::intptr_t>(style));
}

void TWin::SetExStyle(std::uint32_t exStyle) {
  SetWindowLongA(Handle, GWL_EXSTYLE, static_cast<std::intptr_t>(exStyle));
}

void TWin::SetCaption(const std::string& text) { SetWindowTextA(Handle, text.c_str()); }
