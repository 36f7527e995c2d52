#include "tools/bind/cover_icon.h"

#include <algorithm>

namespace {

// The picture's pixels [from, to) along one side for icon pixel i of n.
void Span(int i, int n, int length, int& from, int& to) {
  from = static_cast<int>(static_cast<long long>(i) * length / n);
  to = std::max(from + 1, static_cast<int>(static_cast<long long>(i + 1) * length / n));
}

}  // namespace

std::vector<std::uint32_t> SquareIcon(const TCoverPicture& picture, int side) {
  std::vector<std::uint32_t> icon(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  const int w = picture.Width, h = picture.Height;
  if (w <= 0 || h <= 0 || side <= 0 ||
      picture.Rgb.size() < static_cast<size_t>(w) * static_cast<size_t>(h))
    return icon;
  // The fitted size: the longer side fills the icon.
  const int fw =
      w >= h ? side : std::max(1, static_cast<int>(static_cast<long long>(side) * w / h));
  const int fh =
      h >= w ? side : std::max(1, static_cast<int>(static_cast<long long>(side) * h / w));
  const int left = (side - fw) / 2, top = (side - fh) / 2;
  for (int y = 0; y < fh; ++y) {
    int y0 = 0, y1 = 0;
    Span(y, fh, h, y0, y1);
    for (int x = 0; x < fw; ++x) {
      int x0 = 0, x1 = 0;
      Span(x, fw, w, x0, x1);
      std::uint64_t r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p =
              picture
                  .Rgb[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
        }
      const std::uint64_t n =
          static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
      icon[static_cast<size_t>(top + y) * static_cast<size_t>(side) +
           static_cast<size_t>(left + x)] = 0xFF000000u |
                                            static_cast<std::uint32_t>((r + n / 2) / n) << 16 |
                                            static_cast<std::uint32_t>((g + n / 2) / n) << 8 |
                                            static_cast<std::uint32_t>((b + n / 2) / n);
    }
  }
  return icon;
}

std::vector<int> IconSizesFor(const TCoverPicture& picture) {
  std::vector<int> sizes;
  for (int side : IconSizes)
    if (side <= std::max(picture.Width, picture.Height) || sizes.empty()) sizes.push_back(side);
  return sizes;
}
