// The platform layer: the windowing and graphics-device operations the reader
// relies on, under the names its code uses. Two backends implement it (SDL2
// for the program people run, headless for tests and tools); the program picks
// one at link time. Nothing here includes a system or backend header.
//
// Contract: each operation does what the reader's callers rely on (see the
// comment beside it); anything not stated is the layer's own choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// ---- Handles and records (our own types) -----------------------------------
struct WindowRec;  // a top-level window
struct DcRec;      // a drawing context: memory, window or printer
struct ObjRec;     // a graphics object: bitmap section or font
struct CursorRec;  // a pointer shape
struct IconRec;    // a window icon

using HWND = WindowRec*;
using HDC = DcRec*;
using HGDIOBJ = ObjRec*;
using HBITMAP = ObjRec*;
using HFONT = ObjRec*;
using HCURSOR = CursorRec*;
using HICON = IconRec*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, std::uint32_t, WPARAM, LPARAM);

struct Point {
  std::int32_t x = 0, y = 0;
};
struct Size {
  std::int32_t cx = 0, cy = 0;
};
// The one rectangle of the code base: half-open, left and top inside,
// right and bottom one past the last column and row, so a rectangle is
// empty when right <= left or bottom <= top. Where an outside description
// gives inclusive edges (a layout table, a hit area), they are converted
// where they are read, by adding one to right and bottom.
struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;

  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  // Whether every pixel of inner lies here (edges compared as they are,
  // also for an empty inner).
  bool Contains(const Rect& inner) const {
    return left <= inner.left && top <= inner.top && inner.right <= right && inner.bottom <= bottom;
  }
  // The common part; empty (not normalised) when the two do not meet.
  Rect Intersect(const Rect& o) const {
    return {left > o.left ? left : o.left, top > o.top ? top : o.top,
            right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
  }
  // The smallest rectangle holding both; an empty one adds nothing.
  Rect Union(const Rect& o) const {
    if (IsEmpty()) return o;
    if (o.IsEmpty()) return *this;
    return {left < o.left ? left : o.left, top < o.top ? top : o.top,
            right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom};
  }
};

// One queued message: window, number, parameters (layouts as the framework
// decodes them: mouse x/y in the low/high 16 bits of lParam, key code in wParam).
struct Message {
  HWND hwnd = nullptr;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::uint32_t time = 0;
};

struct WindowClass {
  std::uint32_t style = 0;
  WNDPROC proc = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  const char* className = nullptr;
};

// The 60-byte font description. Height < 0: an em of -height pixels.
struct FontDescription {
  std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  std::uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char faceName[32] = {};
};
static_assert(sizeof(FontDescription) == 60, "font description is 60 bytes");

struct TextMetrics {
  std::int32_t height = 0, ascent = 0, descent = 0;
};

// Header of a 32-bit section (size 40, planes 1, bits 32, uncompressed).
struct BitmapHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0, height = 0;  // height > 0: rows bottom-up
  std::uint16_t planes = 1, bitCount = 32;
  std::uint32_t compression = 0, sizeImage = 0;
  std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0, clrImportant = 0;
};

struct DocInfo {
  std::int32_t size = 20;
  const char* docName = nullptr;
  const char* output = nullptr;
  const char* dataType = nullptr;
  std::uint32_t flags = 0;
};

using COLORREF = std::uint32_t;  // 0x00BBGGRR

// ---- Numbers ---------------------------------------------------------------
constexpr std::uint32_t WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
                        WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                        WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
                        WM_ENDSESSION = 0x0016, WM_NCDESTROY = 0x0082, WM_KEYDOWN = 0x0100,
                        WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
                        WM_SYSKEYUP = 0x0105, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
                        WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                        WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
                        WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                        WM_CAPTURECHANGED = 0x0215, WM_USER = 0x0400;

constexpr WPARAM SC_CLOSE = 0xF060, SC_MINIMIZE = 0xF020;
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1;

constexpr std::uint32_t CS_VREDRAW = 1, CS_HREDRAW = 2, CS_DBLCLKS = 8;
constexpr std::uint32_t WS_SYSMENU = 0x00080000, WS_OVERLAPPEDWINDOW = 0x00CF0000,
                        WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080, WS_EX_CONTROLPARENT = 0x00010000;
constexpr int GWL_USERDATA = -21, GWL_STYLE = -16, GWL_EXSTYLE = -20;
constexpr int SW_SHOW = 5, SW_MINIMIZE = 6, SW_HIDE = 0, SW_RESTORE = 9;
constexpr std::uint32_t SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
                        SWP_NOACTIVATE = 0x0010, SWP_NOOWNERZORDER = 0x0200;
constexpr std::uint32_t PM_NOREMOVE = 0, PM_REMOVE = 1;
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1;
constexpr int HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
constexpr std::uint32_t DIB_RGB_COLORS = 0;
// Cursor names: IDC_ARROW is the system arrow; the reader's own hand cursor is
// loaded by name ("HANDPOINT"), as is the icon ("MAINICON").
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);

// Virtual-key codes the reader and the backends use.
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
              VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
              VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46, VK_F1 = 112,
              VK_F4 = 115, VK_F12 = 123;

// ---- Windowing (user32's part) ---------------------------------------------
// Module instance: there is one program; the value is only passed along.
using HINSTANCE = void*;
HINSTANCE ModuleInstance();

// A repeated registration of the same name fails (returns 0) harmlessly.
std::uint16_t RegisterClassA(const WindowClass& wc);
// Windows are created hidden. Messages sent during creation go to the class
// procedure (the framework then passes them to DefWindowProcA).
HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* windowName,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent,
                     void* menu, HINSTANCE instance, void* param);
bool DestroyWindow(HWND w);  // sends WM_DESTROY then WM_NCDESTROY to the procedure
bool IsWindow(HWND w);
bool IsWindowVisible(HWND w);  // shown, minimised or not
bool IsIconic(HWND w);         // minimised, as far as the desktop has said so
std::intptr_t GetWindowLongA(HWND w, int index);
std::intptr_t SetWindowLongA(HWND w, int index, std::intptr_t value);  // returns old
LRESULT DefWindowProcA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);

// Messages. GetMessageA waits for the next message of any window; returns
// false for the quit message. Posted messages come in order; WM_PAINT only
// when nothing else waits and a window has an update region; WM_TIMER when a
// timer is due (one pending per timer, as real timers coalesce).
bool GetMessageA(Message* msg, HWND filter, std::uint32_t min, std::uint32_t max);
bool PeekMessageA(Message* msg, HWND filter, std::uint32_t min, std::uint32_t max,
                  std::uint32_t remove);
bool TranslateMessage(const Message* msg);  // queues WM_CHAR for typing keys
LRESULT DispatchMessageA(const Message* msg);
LRESULT SendMessageA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
bool PostMessageA(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp);
void PostQuitMessage(int exitCode);

HDC GetDC(HWND w);  // the window's own context, valid until ReleaseDC
int ReleaseDC(HWND w, HDC dc);

bool ShowWindow(HWND w, int cmd);
bool SetForegroundWindow(HWND w);
bool UpdateWindow(HWND w);  // paints now if an update region exists
bool MoveWindow(HWND w, int x, int y, int width, int height, bool repaint);
bool SetWindowPos(HWND w, HWND insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);
bool GetWindowRect(HWND w, Rect* r);  // screen coordinates
bool SetWindowTextA(HWND w, const char* text);
// The name the desktop matches this program's windows to a menu entry by
// (StartupWMClass; X11's WM_CLASS, both of its parts), given to every
// window, those made already and those made after. Empty: the system's
// default (the program's file name).
void SetApplicationClass(const std::string& name);
HWND SetParent(HWND w, HWND parent);

std::uintptr_t SetTimer(HWND w, std::uintptr_t id, std::uint32_t elapseMs, void* proc);
bool KillTimer(HWND w, std::uintptr_t id);
// A held timer posts nothing and wakes nobody. Released, it ticks on at the
// moments it would have ticked had it run on (it keeps its period's phase),
// so holding a timer whose ticks would do nothing changes nothing else.
// Both return false for no such timer.
bool HoldTimer(HWND w, std::uintptr_t id);
bool ReleaseTimer(HWND w, std::uintptr_t id);

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);  // IDC_ARROW or "HANDPOINT"
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();
HICON LoadIconA(HINSTANCE instance, const char* name);  // "MAINICON"
// Our own artwork for an icon name that LoadIconA hands out: width*height
// words 0xAARRGGBB, top row first (at most 1024 x 1024). May be registered
// before or after the icon is loaded; a name without artwork shows no icon.
// Each size registered is kept (the same size again replaces it): desktops
// pick the one that fits, and the first registered is shown where only one
// is taken.
void SetIconPixels(const char* name, const std::uint32_t* argb, int width, int height);

// Where the desktop moves windows itself (Wayland, where a program cannot
// place its own windows and may only ask the compositor to move one under
// the pointer): a left press at (x, y) of the window, window coordinates,
// for which the test says true starts the desktop's move, and the window
// hears neither that press nor its release. Elsewhere (X11, Windows,
// headless) the test is only kept and the program's own drag stays as it
// is. The test runs inside the backend's reading of native events (in
// GetMessageA and PeekMessageA, and in any call that waits for the
// desktop): it must be cheap, only read, and call nothing of this layer.
// Null ends it; a destroyed window forgets it.
using DragSpotTest = bool (*)(void* owner, int x, int y);
void SetWindowDragTest(HWND w, DragSpotTest test, void* owner);

HWND SetCapture(HWND w);
bool ReleaseCapture();
HWND GetCapture();
bool GetCursorPos(Point* p);  // screen coordinates

bool GetUpdateRect(HWND w, Rect* r, bool erase);
HDC BeginPaint(HWND w);  // validates the update region
bool EndPaint(HWND w);
bool InvalidateRect(HWND w, const Rect* r, bool erase);

// WM_ENDSESSION with wParam 1 is sent (never posted) to every window when
// the session ends under the program: the desktop asks it to end (SIGTERM,
// SIGHUP) or the display has gone. The process ends as soon as the handlers
// have returned, without WM_DESTROY: a handler keeps what must survive and
// neither draws nor waits (the display may be gone already).

// Whether windows can be shown at all: the window system is reached (on the
// desktop an X11 or Wayland display; always on the headless backend). When
// not, reason says why in words, for a line on standard error.
bool WindowSystemAvailable(std::string& reason);
int GetSystemMetrics(int index);  // SM_CXSCREEN, SM_CYSCREEN: primary screen
// The largest window the program is about to show, in its own pixels. A
// backend that shows every pixel larger (a high-resolution desktop's scale)
// lowers that scale, once and saying so on standard error, where such a
// window would not fit the primary display's work area; the screen's size
// and every place are then as at the lower scale. Call it before reading the
// screen's size and before any window is shown.
void PlanLargestWindow(int width, int height);
// The primary display in screen pixels: its origin need not be (0, 0) when
// several displays make up the desktop.
bool GetPrimaryDisplayRect(Rect* r);
HWND GetActiveWindow();
HWND SetActiveWindow(HWND w);  // sends WM_ACTIVATE to the old and the new window

std::uint32_t GetTickCount();  // milliseconds

// A descriptor watched while the program is idle: waiting for a message with
// nothing queued, nothing to paint and no native input pending. When it is
// readable, `ready` runs there (it must not call a window procedure). One
// watch at a time; fd -1 ends it. The SDL backend watches (a test's control
// channel uses it); the headless backend has its own idle hook and ignores it.
void SetIdleWatch(int fd, void (*ready)());

// ---- Graphics device (gdi32's part) ----------------------------------------
HDC CreateCompatibleDC(HDC dc);  // dc may be null: a memory context
// A 32-bit section: *bits receives width*height*4 bytes, rows bottom-up
// (positive height), bytes blue, green, red, spare.
HBITMAP CreateDIBSection(HDC dc, const BitmapHeader* header, std::uint32_t usage, void** bits,
                         void* section, std::uint32_t offset);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);  // returns the object selected before
bool DeleteObject(HGDIOBJ obj);
bool DeleteDC(HDC dc);
bool GdiFlush();

HFONT CreateFontIndirectA(const FontDescription* fd);
COLORREF SetTextColor(HDC dc, COLORREF c);
int SetBkMode(HDC dc, int mode);
// Width = sum of the characters' advances; height = ascent + descent.
bool GetTextExtentPoint32A(HDC dc, const char* text, int length, Size* size);
bool GetTextMetricsA(HDC dc, TextMetrics* tm);
// Text whose cell's top-left corner is (x, y); the baseline is y + ascent.
bool TextOutA(HDC dc, int x, int y, const char* text, int length);
// Each character placed at its advance (advances[i] = pixels to the next one).
bool ExtTextOutA(HDC dc, int x, int y, std::uint32_t options, const Rect* clip, const char* text,
                 int length, const std::int32_t* advances);
// The rectangle ExtTextOutA with these arguments and no clipping would change
// (null advances: the font's own, as TextOutA), cut to the context's pixels;
// empty when it would change none. Drawing nothing, it lets a caller put
// right what lies under the text first.
bool TextInkBox(HDC dc, int x, int y, const char* text, int length, const std::int32_t* advances,
                Rect* box);
// An exact pixel copy between contexts (memory, window or printer target).
bool BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
            std::uint32_t rop);
// The rows that drawing on a memory or window context lands in (a window's
// backing store, a bitmap's memory), top row first, `pitch` words from one
// row to the next: for drawing that no copy expresses, such as a blend made
// straight into the window. What is written there shows only once
// PixelsWritten names it. False, and rows left empty, for a printer or a
// context without pixels.
struct PixelRows {
  std::uint32_t* top = nullptr;
  std::ptrdiff_t pitch = 0;
  int width = 0, height = 0;
};
bool GetContextPixels(HDC dc, PixelRows* rows);
// After writing through GetContextPixels: the rectangle (clipped to the
// pixels) counts as drawn, for TrackDrawing and for a window's screen.
void PixelsWritten(HDC dc, const Rect& changed);
// While rects is set, every drawing into the context (text, copies) adds
// the rectangle it changed to *rects (right and bottom excluded); null stops.
void TrackDrawing(HDC dc, std::vector<Rect>* rects);
int GetDeviceCaps(HDC dc, int index);

int StartDocA(HDC printer, const DocInfo* info);  // > 0 on success
int EndDoc(HDC printer);
// Abandons the open document of a printer context: nothing is delivered.
int AbortDoc(HDC printer);

// ---- Fonts a bound book carries (book/book_source.h) -------------------------
// Families are named as font descriptions name them (code page 1252, the
// first 31 characters count).
// A font file as the system's font configuration picks it for a family and
// style; file is empty when there is none (no configuration library, no
// fonts). family is the chosen face's own family name (UTF-8), which differs
// from the one asked for when the configuration substituted another.
struct InstalledFont {
  std::string file;
  int index = 0;          // face inside the file (collections)
  bool embolden = false;  // the face is lighter than asked for: thickened when drawn
  bool oblique = false;   // the face is upright but italic was asked for: slanted
  std::string family;
};
InstalledFont FindInstalledFont(const std::string& family, bool bold, bool italic);
// From now on fonts of that family and style are made from these bytes (a font
// file), not from the system's fonts. The bytes must stay valid and unchanged
// until the process ends. Bytes FreeType cannot read give way to the system's
// font.
void UseCarriedFont(const std::string& family, bool bold, bool italic, const void* data,
                    std::size_t size, const InstalledFont& how);

// ---- The system's own services (Windows backend) ----------------------------
// Declared for every build; only the Windows backend defines them, and only
// the Windows reader's own files (*_windows.cpp) call them.
// The running program's file (GetModuleFileNameW), UTF-8; empty if unknown.
std::string OwnProgramPath();
// Text values (REG_SZ, code page 1252) under HKEY_CURRENT_USER\keyPath.
// Read: false for a missing key or value, another type, or a value longer
// than maxBytes. Write: creates the keys on the way; false when it fails.
bool ReadUserRegistryText(const std::string& keyPath, const std::string& name, std::size_t maxBytes,
                          std::string& value);
bool WriteUserRegistryText(const std::string& keyPath, const std::string& name,
                           const std::string& value);
// Hands an absolute URL (code page 1252) to the program the system has for
// its scheme (ShellExecuteW, verb "open"); false when none was started. The
// caller decides which links may go there: the shell starts programs too.
bool ShellOpenUrl(const std::string& url);

}  // namespace plat
