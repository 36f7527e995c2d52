// Small fixtures for the pixel tests: pictures written and read top row
// first, and a bzip2 packer for stored pictures.
#pragma once

#include <bzlib.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gfx/image_surface.h"

namespace gfxtest {

using Words = std::vector<std::uint32_t>;

// A readable, stable test name for a case of numbers: "2_m3_max" for
// {2, -3, INT_MAX} (test names allow letters, digits and '_' only).
inline std::string CaseName(std::initializer_list<long long> numbers) {
  std::string name;
  for (long long n : numbers) {
    if (!name.empty()) name += '_';
    if (n == INT_MIN)
      name += "min";
    else if (n == INT_MAX)
      name += "max";
    else
      name += (n < 0 ? "m" : "") + std::to_string(n < 0 ? -n : n);
  }
  return name;
}

// A plain picture of w x h holding `top` (row 0 first).
inline std::unique_ptr<TXif> Picture(int w, int h, const Words& top) {
  auto p = std::make_unique<TXif>(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->PutPixel(x, y, top[static_cast<std::size_t>(y) * w + x]);
  return p;
}

// A plain w x h picture whose pixel (x, y) is base + y * 256 + x.
inline std::unique_ptr<TXif> Numbered(int w, int h, std::uint32_t base) {
  auto p = std::make_unique<TXif>(w, h, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->PutPixel(x, y, base + std::uint32_t(y) * 256 + std::uint32_t(x));
  return p;
}

inline Words Read(const tview& v) {
  Words out;
  for (int y = 0; y < v.Height; ++y)
    for (int x = 0; x < v.Width; ++x) out.push_back(*v.PixelAddress(x, y));
  return out;
}

inline std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& raw, int level = 9) {
  unsigned int size = static_cast<unsigned int>(raw.size() + raw.size() / 100 + 600);
  std::vector<std::uint8_t> out(size);
  std::vector<char> in(raw.begin(), raw.end());
  char none = 0;  // the library refuses a null source even for 0 bytes
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                               in.empty() ? &none : in.data(), static_cast<unsigned int>(in.size()),
                               level, 0, 0) != BZ_OK)
    throw std::runtime_error("bzip2 compression failed");
  out.resize(size);
  return out;
}

inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A stored picture: u32 packed length, i32 width, i32 height, packed bytes.
inline std::vector<std::uint8_t> StoredPicture(std::int32_t w, std::int32_t h,
                                               const std::vector<std::uint8_t>& rawPixels) {
  const std::vector<std::uint8_t> packed = Pack(rawPixels);
  std::vector<std::uint8_t> b;
  PutU32(b, static_cast<std::uint32_t>(packed.size()));
  PutU32(b, static_cast<std::uint32_t>(w));
  PutU32(b, static_cast<std::uint32_t>(h));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

// Raw pixel bytes in memory order (bottom row first) for top-first words.
inline std::vector<std::uint8_t> RawBottomUp(int w, int h, const Words& top) {
  std::vector<std::uint8_t> raw;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) PutU32(raw, top[static_cast<std::size_t>(y) * w + x]);
  return raw;
}

}  // namespace gfxtest
