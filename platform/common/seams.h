// Internal seams of the platform layer, between its windowing half (message
// queue, windows, backends) and its graphics half (contexts, sections, fonts,
// copies). Nothing outside platform/ and the printing code includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/api.h"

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

// A printer context wraps a target that receives whole documents. BitBlt to a
// printer context hands the source pixels (top row first, 0x00RRGGBB) to
// Blit; GetDeviceCaps(LOGPIXELSX/Y) asks DotsPerInch; StartDocA/EndDoc call
// StartDoc/EndDoc.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual int DotsPerInchX() const = 0;
  virtual int DotsPerInchY() const = 0;
  virtual bool StartDoc(const char* name) = 0;
  virtual void Blit(int x, int y, int width, int height, const std::uint32_t* pixels,
                    int pixelsPerRow) = 0;
  virtual bool EndDoc() = 0;
  // Abandons the open document: nothing of it is delivered.
  virtual void AbortDoc() {}
  // The printable area in dots (GetDeviceCaps HORZRES/VERTRES); 0 when the
  // target does not know its sheet.
  virtual int PrintableDotsX() const { return 0; }
  virtual int PrintableDotsY() const { return 0; }
  // A picture of width x height pixels printed as blocks of fx x fy dots
  // (fx, fy >= 1), its top-left at (x, y) dots. Its top row starts at topRow
  // and the next row rowStep words further on (negative for bottom-up
  // memory). By default it goes to Blit in bands of whole blocks, each at
  // most BandPixels dots but never less than one row of blocks, so the dots
  // of the whole sheet never exist at once. False when it could not be
  // sent (no memory for a band).
  static constexpr std::int64_t BandPixels = std::int64_t{1} << 22;
  virtual bool BlitBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                          std::ptrdiff_t rowStep, int fx, int fy);
};
HDC CreatePrinterDC(std::unique_ptr<PrintTarget> target);
// The target behind a printer context (null for other contexts).
PrintTarget* PrinterTargetOf(HDC dc);

}  // namespace plat::detail
