// The PNG encoder: the file decodes to the pixels it was given, and its
// bytes depend on the pixels alone, not on which threads deflated the
// strips nor on what those threads encoded before (each keeps its deflate
// state and row buffer from one picture to the next).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/drive/png_write.h"

namespace {

struct TPicture {
  int Width, Height;
  std::vector<std::uint32_t> Pixels;
};

// Flat paper with some marks, as pages are, and a few noisy rows.
TPicture MakePicture(int width, int height, std::uint32_t seed) {
  TPicture p{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xF3EAD7)};
  for (std::size_t i = 0; i < p.Pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    if ((seed >> 28) == 0 || (i / width) % 23 == 5) p.Pixels[i] = seed >> 8;
  }
  return p;
}

std::uint32_t U32At(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The pixels of one of our files (8-bit RGB, Sub-filtered rows), or none.
std::vector<std::uint32_t> Decode(const std::vector<unsigned char>& file, int width, int height) {
  std::vector<unsigned char> idat;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = U32At(file, at);
    if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT")
      idat.insert(idat.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    at += 12 + length;
  }
  const std::size_t rowBytes = 1 + std::size_t(width) * 3;
  std::vector<unsigned char> rows(rowBytes * height);
  uLongf got = rows.size();
  if (uncompress(rows.data(), &got, idat.data(), idat.size()) != Z_OK || got != rows.size())
    return {};
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rows.data() + y * rowBytes;
    if (row[0] != 1) return {};
    unsigned char left[3] = {0, 0, 0};
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c)
        left[c] = static_cast<unsigned char>(left[c] + row[1 + 3 * x + c]);
      pixels.push_back(std::uint32_t(left[0]) << 16 | std::uint32_t(left[1]) << 8 | left[2]);
    }
  }
  return pixels;
}

TEST(PngWrite, DecodesToItsPixelsWhateverTheThreadEncodedBefore) {
  // Strips of 16 rows: several, the last one short; then a wide picture
  // (a larger row buffer) and a small one after it on the same threads.
  const TPicture pictures[] = {MakePicture(50, 70, 1), MakePicture(900, 40, 2),
                               MakePicture(3, 1, 3)};
  std::vector<std::vector<unsigned char>> first;
  for (const TPicture& p : pictures) {
    first.push_back(EncodePng(p.Pixels.data(), p.Width, p.Height));
    EXPECT_EQ(Decode(first.back(), p.Width, p.Height), p.Pixels) << p.Width;
  }
  // Again in the other order, and on fresh threads at once: the same bytes.
  for (int i = 2; i >= 0; --i)
    EXPECT_EQ(EncodePng(pictures[i].Pixels.data(), pictures[i].Width, pictures[i].Height), first[i])
        << i;
  std::vector<std::vector<unsigned char>> again(3);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&, i] {
      again[i] = EncodePng(pictures[i].Pixels.data(), pictures[i].Width, pictures[i].Height);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(again, first);
}

}  // namespace
