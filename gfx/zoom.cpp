// Nearest-neighbour resize with 16.16 fixed-point steps, used for printing.
#include <cstdint>
#include <memory>

#include "gfx/pixel_loops.h"
#include "gfx/underlay.h"
#include "gfx/image_surface.h"

// step = floor(sourceSize * 65536 / newSize); sample = (i * step) >> 16.
// Because step <= sourceSize * 65536 / newSize, every sample lies inside the
// source. The arithmetic is 64-bit, which gives the same samples as 32-bit
// words for every source below 65536 pixels and stays right beyond that.
std::unique_ptr<TXif> TXif::Zoom(int newWidth, int newHeight) const {
  // A printer below 96 dots per inch asks for a factor of 0; an empty source
  // has nothing to sample. Both give an empty picture.
  if (newWidth <= 0 || newHeight <= 0 || Width <= 0 || Height <= 0)
    return std::make_unique<TXif>(0, 0, false);
  Settle();
  auto result = std::make_unique<TXif>(newWidth, newHeight, false);
  const std::uint64_t stepX = (std::uint64_t{static_cast<std::uint32_t>(Width)} << 16) /
                              static_cast<std::uint64_t>(newWidth);
  const std::uint64_t stepY = (std::uint64_t{static_cast<std::uint32_t>(Height)} << 16) /
                              static_cast<std::uint64_t>(newHeight);
  const std::ptrdiff_t targetStep = result->Stride / 4;
  std::uint32_t* to = result->PixelAddress(0, 0);
  int lastRow = -1;
  for (int y = 0; y < newHeight; ++y, to -= targetStep) {
    const int sy = static_cast<int>((std::uint64_t(y) * stepY) >> 16);
    if (sy == lastRow) {  // enlarging: the row above took the same source row
      CopyPixels(to + targetStep, to, newWidth);
      continue;
    }
    lastRow = sy;
    const std::uint32_t* from = PixelAddress(0, sy);
    std::uint64_t fx = 0;
    for (int x = 0; x < newWidth; ++x, fx += stepX) to[x] = from[fx >> 16];
  }
  return result;
}
