#include "app/print/print_blocks.h"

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
