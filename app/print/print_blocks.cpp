#include "app/print/print_blocks.h"

#include <algorithm>
#include <cstdint>

#include "platform/printing.h"

bool PrintBlocks(plat::HDC printer, const tview& picture, int fx, int fy) {
  plat::PrintTarget* target = plat::PrinterTargetOf(printer);
  if (!target) return false;
  if (picture.Width <= 0 || picture.Height <= 0) return true;
  plat::GdiFlush();  // text drawn into a device-kind view is in its pixels
  // Rows are stored bottom-up: the top row is the last in memory.
  return target->BlitBlocks(0, 0, picture.Width, picture.Height, picture.PixelAddress(0, 0),
                            -std::ptrdiff_t{picture.Stride / 4}, fx, fy);
}

TSheetFit FitToSheet(int width, int height, int fx, int fy, int sheetX, int sheetY) {
  TSheetFit fit;
  fit.Fx = std::max(fx, 1);
  fit.Fy = std::max(fy, 1);
  if (width <= 0 || height <= 0) return fit;
  const auto fits = [&](int bx, int by) {
    return (sheetX <= 0 || std::int64_t{width} * bx <= sheetX) &&
           (sheetY <= 0 || std::int64_t{height} * by <= sheetY);
  };
  if (fits(fit.Fx, fit.Fy)) return fit;
  fit.Scaled = true;
  // Whole blocks, smaller, keeping the ratio of the two resolutions as whole
  // numbers allow: k steps of the larger factor.
  const int most = std::max(fit.Fx, fit.Fy);
  for (int k = most - 1; k >= 1; --k) {
    const int bx = std::max(1, fit.Fx * k / most), by = std::max(1, fit.Fy * k / most);
    if (fits(bx, by)) {
      fit.Fx = bx;
      fit.Fy = by;
      return fit;
    }
  }
  // Not even a dot per pixel: the picture itself made smaller, by the one
  // ratio that fits both ways.
  fit.Fx = fit.Fy = 1;
  const double ratio = std::min(sheetX > 0 ? double(sheetX) / width : 1.0,
                                sheetY > 0 ? double(sheetY) / height : 1.0);
  fit.ShrunkWidth = std::clamp(static_cast<int>(width * ratio), 1, width);
  fit.ShrunkHeight = std::clamp(static_cast<int>(height * ratio), 1, height);
  return fit;
}
