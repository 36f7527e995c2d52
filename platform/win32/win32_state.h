// Shared state of the Windows backend: the native part of a window and the
// helpers its files share. Include after the platform's own headers: the
// system header defines the message numbers and key codes as macros.
#pragma once

#include "platform/api.h"
#include "platform/common/backend.h"
#include "platform/common/windows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace plat::backend {

struct NativeWindow {
  ::HWND hwnd = nullptr;
  bool tool = false;       // made as a tool window (no taskbar button)
  bool shown = false;      // shown on the desktop
  bool minimized = false;  // as the system last said
  ::HICON bigIcon = nullptr, smallIcon = nullptr;
};

}  // namespace plat::backend

namespace plat::win32 {

// Our window behind a native one, or null.
HWND WindowOf(::HWND native);
// Puts a rectangle of the window's backing store on screen (window
// coordinates, our pixels), through the given context or the window's own.
void Present(WindowRec& w, const Rect& r, ::HDC dc = nullptr);
// The whole-number scale: every pixel of ours is an n x n block of the
// screen's (per-monitor DPI awareness, as the manifest declares).
int Scale();
void SetScale(int scale);  // before any window is shown (PlanLargestWindow)
int Native(int v);         // our pixels to the screen's
int Ours(int v);           // the screen's to ours, rounding towards minus infinity
// The native window procedure (win32_events.cpp).
LRESULT CALLBACK NativeProc(::HWND hwnd, UINT msg, ::WPARAM wp, ::LPARAM lp);
// UTF-16 for text of code page 1252 and for UTF-8.
std::wstring WideFromCp1252(const std::string& text);
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The control listener's (win32_control.cpp): the event that a connection
// is waiting (null without a listener), and serving one; false when none
// was waiting.
HANDLE ControlEvent();
bool ServeControl();

}  // namespace plat::win32
