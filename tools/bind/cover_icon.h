// The book's cover as the icons of its desktop entry: square, at the sizes
// of the icon theme (hicolor) that the cover is large enough for.
#pragma once

#include <cstdint>
#include <vector>

// The theme's sizes, smallest first.
inline constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// A picture of width x height 0x00RRGGBB words, top row first.
struct TCoverPicture {
  std::vector<std::uint32_t> Rgb;
  int Width = 0, Height = 0;
};

// A side x side icon of 0xAARRGGBB words (straight alpha), top row first: the
// picture scaled to fit (its aspect kept, each icon pixel the mean of the
// picture's pixels under it), centred, the rest transparent.
std::vector<std::uint32_t> SquareIcon(const TCoverPicture& picture, int side);

// The sizes to make for a picture: each theme size up to the picture's
// longer side (never blown up), at least the smallest.
std::vector<int> IconSizesFor(const TCoverPicture& picture);
