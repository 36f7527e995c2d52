// Whole-number enlargement for printing. The nearest-neighbour Zoom steps in
// 16.16 fixed point with its step rounded down, so for factors that do not
// divide 65536 (3, 6, 12, ...) its samples slip a column early at block
// edges and blocks come out 5 and 7 dots wide at 600 dpi. A printed page
// must be the screen pixels as blocks, so printing repeats pixels directly.
#include "app/print/print_zoom.h"

#include <cstdint>

#include "gfx/pixel_loops.h"

std::unique_ptr<TXif> EnlargeByBlocks(const TXif& source, int fx, int fy) {
  if (fx < 1 || fy < 1 || source.Width <= 0 || source.Height <= 0)
    return std::make_unique<TXif>(0, 0, false);
  const int width = source.Width * fx, height = source.Height * fy;
  auto result = std::make_unique<TXif>(width, height, false);
  for (int sy = 0; sy < source.Height; ++sy) {
    const std::uint32_t* from = source.PixelAddress(0, sy);
    std::uint32_t* first = result->PixelAddress(0, sy * fy);
    std::uint32_t* to = first;
    for (int sx = 0; sx < source.Width; ++sx, to += fx) FillPixels(from[sx], to, fx);
    for (int r = 1; r < fy; ++r) CopyPixels(first, result->PixelAddress(0, sy * fy + r), width);
  }
  return result;
}
