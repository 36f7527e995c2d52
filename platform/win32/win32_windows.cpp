// The Windows backend's windows: one borderless popup per window of ours,
// made when first shown, placed in screen pixels, its backing store put on
// screen with SetDIBitsToDevice as soon as it changes; icons, cursors,
// capture, the clock and the primary display.
//
// Every window is a WS_POPUP whatever its style: the program draws all of
// its windows itself. WS_EX_TOOLWINDOW gives no taskbar button; changing
// that bit after the native window exists makes it anew. The taskbar button
// shows the class icon, made from our artwork at every size registered.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/fonts.h"
#include "platform/common/native_life.h"
#include "platform/sdl/sdl_scale.h"
#include "platform/win32/win32_state.h"

namespace plat::win32 {

namespace {

constexpr const wchar_t* ClassName = L"QuilletWindow";

std::map<::HWND, HWND>& Natives() {
  static auto* natives = new std::map<::HWND, HWND>;
  return *natives;
}

bool IsTool(const WindowRec& w) { return detail::IsToolWindow(w); }

int CurrentScale = 0;

// QUILLET_SCALE, else the primary monitor's DPI by the Linux reader's rule.
int ChooseDesktopScale() {
  sdl::ScaleHints hints;
  hints.quilletScale = std::getenv("QUILLET_SCALE");
  ::HDC screen = ::GetDC(nullptr);
  if (screen) {
    hints.displayDpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  return sdl::ChooseScale(hints);
}

bool RegisterNativeClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NativeProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = nullptr;  // the pointer is set on WM_SETCURSOR
    // The icon resource of the program (app/windows/reader.rc), the one the
    // file manager shows too.
    wc.hIcon = static_cast<::HICON>(
        ::LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    wc.hIconSm = static_cast<::HICON>(::LoadImageW(wc.hInstance, L"MAINICON", IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
    wc.lpszClassName = ClassName;
    return ::RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

// An icon made from one size of our artwork (0xAARRGGBB, top row first).
::HICON MakeIcon(const detail::IconPixels& art) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = art.width;
  h.bV5Height = -art.height;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  ::HDC screen = ::GetDC(nullptr);
  ::HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                        &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  std::copy(art.argb.begin(), art.argb.end(), static_cast<std::uint32_t*>(bits));
  ::HBITMAP mask = ::CreateBitmap(art.width, art.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  ::HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(colour);
  if (mask) ::DeleteObject(mask);
  return icon;
}

// The registered size nearest to `want` pixels (not smaller when possible).
const detail::IconPixels* NearestSize(const std::vector<detail::IconPixels>& sizes, int want) {
  const detail::IconPixels* best = nullptr;
  for (const detail::IconPixels& s : sizes) {
    if (!best) best = &s;
    const bool bigEnough = s.width >= want, bestBigEnough = best->width >= want;
    if (bigEnough != bestBigEnough ? bigEnough
                                   : (bigEnough ? s.width < best->width : s.width > best->width))
      best = &s;
  }
  return best;
}

void SetIcons(WindowRec& w) {
  backend::NativeWindow* n = w.native.get();
  const std::vector<detail::IconPixels>* sizes = detail::IconSizesOf(w.icon);
  if (!n || !sizes || sizes->empty()) return;
  if (const auto* big = NearestSize(*sizes, ::GetSystemMetrics(SM_CXICON)))
    n->bigIcon = MakeIcon(*big);
  if (const auto* small = NearestSize(*sizes, ::GetSystemMetrics(SM_CXSMICON)))
    n->smallIcon = MakeIcon(*small);
  if (n->bigIcon)
    ::SendMessageW(n->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<::LPARAM>(n->bigIcon));
  if (n->smallIcon)
    ::SendMessageW(n->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<::LPARAM>(n->smallIcon));
}

void MakeNative(WindowRec& w) {
  if (!RegisterNativeClass()) return;
  const DWORD ex = IsTool(w) ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  const std::wstring title = WideFromCp1252(w.caption);
  auto n = std::make_unique<backend::NativeWindow>();
  n->tool = IsTool(w);
  // WS_MINIMIZEBOX: the taskbar button minimises and restores the window.
  n->hwnd = ::CreateWindowExW(ex, ClassName, title.c_str(), WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU,
                              Native(w.rect.left), Native(w.rect.top),
                              Native(std::max(1, w.Width())), Native(std::max(1, w.Height())),
                              nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!n->hwnd) return;
  Natives()[n->hwnd] = &w;
  w.native.reset(n.release());
  SetIcons(w);
}

void SyncShown(WindowRec& w) {
  backend::NativeWindow* n = w.native.get();
  if (!n) return;
  if (w.visible && !n->shown) {
    // Shown without taking activation: activation is the shared code's,
    // which asks for it through WindowRaised.
    ::ShowWindow(n->hwnd, SW_SHOWNOACTIVATE);
    n->shown = true;
  } else if (!w.visible && n->shown) {
    ::ShowWindow(n->hwnd, SW_HIDE);
    n->shown = false;
  }
  // As on Linux, the window counts as minimised once the system says so
  // (WM_SIZE); the request is made here.
  if (w.visible && w.minimized && !n->minimized) {
    ::ShowWindow(n->hwnd, SW_MINIMIZE);
    w.minimized = n->minimized;
  } else if (w.visible && !w.minimized && n->minimized) {
    ::ShowWindow(n->hwnd, SW_RESTORE);
  }
  if (w.Showing()) Present(w, {0, 0, w.Width(), w.Height()});
}

// The native window's life (platform/common/native_life.h).
struct Life {
  static void Make(WindowRec& w) { MakeNative(w); }
  static void Sync(WindowRec& w) { SyncShown(w); }
};
}  // namespace

int Scale() {
  if (!CurrentScale) CurrentScale = ChooseDesktopScale();
  return CurrentScale;
}
void SetScale(int scale) { CurrentScale = scale; }
int Native(int v) { return v * Scale(); }
int Ours(int v) {
  const int n = Scale();
  return v >= 0 ? v / n : -((-v + n - 1) / n);
}

HWND WindowOf(::HWND native) {
  auto it = Natives().find(native);
  return it == Natives().end() ? nullptr : detail::Live(it->second);
}

void Present(WindowRec& w, const Rect& r, ::HDC given) {
  backend::NativeWindow* n = w.native.get();
  if (!n || !n->shown || w.pixels.empty()) return;
  const int left = std::max(0, r.left), top = std::max(0, r.top);
  const int right = std::min(r.right, w.Width()), bottom = std::min(r.bottom, w.Height());
  if (left >= right || top >= bottom) return;
  ::HDC dc = given ? given : ::GetDC(n->hwnd);
  if (!dc) return;
  const int s = Scale();
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  if (s == 1) {
    // The rows of the rectangle straight from the backing store (top-down,
    // bytes blue, green, red, spare: the section layout as it is).
    bi.bmiHeader.biWidth = w.Width();
    bi.bmiHeader.biHeight = -(bottom - top);
    ::SetDIBitsToDevice(dc, left, top, right - left, bottom - top, left, 0, 0, bottom - top,
                        w.pixels.data() + static_cast<std::size_t>(top) * w.Width(), &bi,
                        DIB_RGB_COLORS);
  } else {
    // Each pixel as an s x s block, one widened row at a time.
    const int wide = (right - left) * s;
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(wide) * s);
    bi.bmiHeader.biWidth = wide;
    bi.bmiHeader.biHeight = -s;
    for (int y = top; y < bottom; ++y) {
      const std::uint32_t* from = w.pixels.data() + static_cast<std::size_t>(y) * w.Width() + left;
      std::uint32_t* out = rows.data();
      for (int x = left; x < right; ++x, ++from)
        for (int k = 0; k < s; ++k) *out++ = *from;
      for (int k = 1; k < s; ++k)
        std::copy(rows.begin(), rows.begin() + wide, rows.begin() + k * wide);
      ::SetDIBitsToDevice(dc, left * s, y * s, wide, s, 0, 0, 0, s, rows.data(), &bi,
                          DIB_RGB_COLORS);
    }
  }
  if (!given) ::ReleaseDC(n->hwnd, dc);
}

std::wstring WideFromCp1252(const std::string& text) {
  return WideFromUtf8(Cp1252ToUtf8(text.data(), text.size()));
}

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(0, n)), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(0, n)), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
  return out;
}

}  // namespace plat::win32

namespace plat::backend {

using namespace plat::win32;

void NativeDeleter::operator()(NativeWindow* n) const {
  if (n->hwnd) {
    Natives().erase(n->hwnd);
    ::DestroyWindow(n->hwnd);
  }
  if (n->bigIcon) ::DestroyIcon(n->bigIcon);
  if (n->smallIcon) ::DestroyIcon(n->smallIcon);
  delete n;
}

void WindowPlaced(WindowRec& w) {
  NativeWindow* n = w.native.get();
  if (!n) return;
  ::SetWindowPos(n->hwnd, nullptr, Native(w.rect.left), Native(w.rect.top),
                 Native(std::max(1, w.Width())), Native(std::max(1, w.Height())),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (w.Showing()) Present(w, {0, 0, w.Width(), w.Height()});
}

void WindowShown(WindowRec& w) { detail::NativeShown<Life>(w); }

void WindowRaised(WindowRec& w) {
  NativeWindow* n = w.native.get();
  if (!n || !w.Showing()) return;
  ::SetWindowPos(n->hwnd, static_cast<::HWND>(nullptr), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(n->hwnd);
}

void WindowStyled(WindowRec& w) { detail::NativeStyled<Life>(w); }

// The native window comes with the first show (WindowShown) and goes with
// its record's native part.
void WindowCreated(WindowRec&) {}
void WindowDestroyed(WindowRec& w) { w.native.reset(); }

void WindowCaptioned(WindowRec& w) {
  if (w.native) ::SetWindowTextW(w.native->hwnd, WideFromCp1252(w.caption).c_str());
}

// The taskbar groups a program's windows by its file: the application
// class of X has nothing to set here.
void WindowClassed(WindowRec&) {}
// Windows lets the program place its own windows: its own drag does.
void WindowDragTested(WindowRec&) {}

void WindowPixelsChanged(WindowRec& w, const Rect& changed) { Present(w, changed); }

void CursorChanged(HCURSOR c) {
  static ::HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
  static ::HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND);
  ::SetCursor(!c ? nullptr : c->shape == CursorRec::Shape::Hand ? hand : arrow);
}

void CaptureChanged(HWND capture) {
  WindowRec* w = detail::Live(capture);
  if (w && w->native) {
    ::SetCapture(w->native->hwnd);
  } else if (::GetCapture()) {
    ::ReleaseCapture();
  }
}

std::uint32_t Now() { return ::GetTickCount(); }

// The primary monitor's top-left corner is the origin of the desktop.
Size Screen() {
  return {Ours(::GetSystemMetrics(SM_CXSCREEN)), Ours(::GetSystemMetrics(SM_CYSCREEN))};
}

Point ScreenOrigin() { return {0, 0}; }

}  // namespace plat::backend

namespace plat {

bool WindowSystemAvailable(std::string&) { return true; }  // a desktop is always there

// The scale lowered, once and said on standard error, where the widest
// window would not fit the primary monitor's work area (the screen less the
// taskbar), as on Linux.
void PlanLargestWindow(int width, int height) {
  const int scale = win32::Scale();
  ::RECT area{};
  if (width <= 0 || height <= 0 || scale == 1 ||
      !::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
    return;
  const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
  const int fits = sdl::ScaleThatFits(scale, width, height, areaWidth, areaHeight);
  if (fits >= scale) return;
  std::fprintf(
      stderr,
      "quillet: at scale %d the %d x %d window would not fit the screen's work area of %d x %d; "
      "scale %d is used\n",
      scale, width * scale, height * scale, areaWidth, areaHeight, fits);
  win32::SetScale(fits);
}

// The Windows reader has no idle descriptor to watch: its control channel
// is a loopback port (platform/control_listener.h).
void SetIdleWatch(int, void (*)()) {}

}  // namespace plat
