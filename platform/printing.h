// Printer contexts: the part of the platform interface the printing code
// builds on. A printer context wraps a target the caller makes (a PDF file,
// a print queue); drawing into the context hands the target its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/api.h"

namespace plat {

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
// Renderers of a printed picture step through it in fixed point, so a block
// far from where the painted area starts comes out a dot off; painted in
// tiles of this many picture pixels along an axis enlarged f times (at most
// 4096 / f dots), each starting afresh, every block keeps its size. A whole
// picture when nothing is enlarged.
inline int TileSide(int f) { return f <= 1 ? 32767 : (f * f > 4096 ? 1 : 4096 / (f * f)); }

HDC CreatePrinterDC(std::unique_ptr<PrintTarget> target);
// The target behind a printer context (null for other contexts).
PrintTarget* PrinterTargetOf(HDC dc);

}  // namespace plat
