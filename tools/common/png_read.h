// Reading PNG pictures for the tools (any PNG: palette, grey, 16-bit and
// interlaced files are converted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRgbaPicture {
  int Width = 0;
  int Height = 0;
  // Width*Height words 0xAARRGGBB, top row first.
  std::vector<std::uint32_t> Pixels;

  bool Opaque() const;  // every alpha is 255
};

// Reads path. Returns false with `error` set when the file is missing, is
// not a PNG, is damaged, or is larger than maxSide pixels a side.
bool ReadPng(const std::string& path, TRgbaPicture& picture, std::string& error,
             int maxSide = 16384);
