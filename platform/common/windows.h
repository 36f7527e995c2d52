// The windowing half's records: window classes, windows (placement, styles,
// update region, backing store), cursors and icons, and the process-wide
// table that owns them. Shared by both backends.
//
// Window records are never freed while the process runs (a destroyed window
// keeps a small dead record, its pixels and native part released), so a
// stale handle is always safe to look at and never names a newer window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/common/backend.h"

namespace plat {

struct WindowRec {
  // Class values, copied at creation.
  WNDPROC proc = nullptr;
  std::uint32_t classStyle = 0;
  HICON icon = nullptr;

  std::uint32_t style = 0, exStyle = 0;
  std::intptr_t userData = 0;
  std::string caption;
  HWND parent = nullptr;
  Rect rect;  // screen pixels; the whole window is client area (no frame)
  bool alive = true;
  bool destroying = false;  // inside DestroyWindow (still a window until it returns)
  bool visible = false;
  bool minimized = false;
  std::uint64_t serial = 0;  // creation order

  // Update region, kept as its bounding rectangle (window coordinates).
  bool dirty = false;
  Rect update;
  HDC paintDC = nullptr;  // between BeginPaint and EndPaint

  std::vector<std::uint32_t> pixels;  // backing store, top row first, 0x00RRGGBB

  // SetWindowDragTest's test and its owner (api.h).
  DragSpotTest dragTest = nullptr;
  void* dragOwner = nullptr;

  bool closeRequested = false;  // headless: the idle policy asked it to close
  std::unique_ptr<backend::NativeWindow, backend::NativeDeleter> native;

  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
  bool Showing() const { return alive && visible && !minimized; }
};

struct CursorRec {
  enum class Shape : std::uint8_t { Arrow, Hand };
  Shape shape;
};

struct IconRec {
  std::string name;
};

}  // namespace plat

namespace plat::detail {

struct ClassRec {
  std::string name;
  WindowClass wc;
};

struct IconPixels {
  std::vector<std::uint32_t> argb;  // top row first, 0xAARRGGBB
  int width = 0, height = 0;
};

// The one table of windows and window-level state.
struct WindowTable {
  std::vector<ClassRec> classes;
  std::vector<std::unique_ptr<WindowRec>> records;  // every window ever made, creation order
  std::vector<HWND> zOrder;                         // live windows, topmost first
  HWND active = nullptr;
  HWND capture = nullptr;
  HCURSOR cursor = nullptr;
  std::uint64_t nextSerial = 1;
  std::string applicationClass;  // SetApplicationClass; empty: the default
};
WindowTable& Windows();

// The record behind a handle when it is a live window of ours, else null.
WindowRec* Live(HWND w);
// Topmost showing window containing the screen point, or null.
HWND WindowAt(Point screen);
// Brings a live window to the top of the z-order (no activation).
void BringToTop(HWND w);
// Activation moves away from w (hidden, minimised or going): the topmost
// other showing window becomes active, or none.
void ActivateNextAfter(HWND w);
// Adds a rectangle (window coordinates, clipped) to the update region.
void Invalidate(WindowRec& w, const Rect* r);
void Validate(WindowRec& w);
void ValidateIfUnpainted(HWND w, const Rect& before);
// Resizes the backing store to the record's rect (contents kept, new black).
void ResizeBackingStore(WindowRec& w, int oldWidth, int oldHeight);

// The icon's first registered size, or null.
const IconPixels* IconPixelsOf(HICON icon);
// Every size registered for the icon, first registered first, or null.
const std::vector<IconPixels>* IconSizesOf(HICON icon);

// Forgets every window, class and piece of state without sending messages
// (used by the headless control's reset between tests).
void ResetWindows();

}  // namespace plat::detail
