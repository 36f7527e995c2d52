// Internal seams of the platform layer, between its windowing half (message
// queue, windows, backends) and its graphics half (contexts, sections, fonts,
// copies). Nothing outside platform/ includes this (scripts/check_layers.py);
// what printing needs is in platform/printing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/api.h"
#include "platform/printing.h"

namespace plat::detail {

// ---- Provided by the windowing half ----------------------------------------
// The pixels a window shows, top row first, width*height words 0x00RRGGBB.
// Resized (contents kept where they overlap, new pixels black) whenever the
// window's size changes. Null for a window that does not exist.
struct WindowPixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
WindowPixels WindowBackingStore(HWND w);
// Called after the graphics half wrote into a window's backing store: the SDL
// backend puts those pixels on screen at once; headless keeps them.
void WindowPixelsChanged(HWND w, const Rect& changed);
// Size of the primary screen in pixels.
Size ScreenSize();

// ---- Provided by the graphics half -----------------------------------------
// Fault injection for tests: from now on every bitmap section of at least
// bytes is refused as if memory had run out (0 ends it).
void RefuseSectionsFrom(std::int64_t bytes);
// The context GetDC hands out for a window; freed by FreeWindowDC.
HDC MakeWindowDC(HWND w);
void FreeWindowDC(HDC dc);

}  // namespace plat::detail
