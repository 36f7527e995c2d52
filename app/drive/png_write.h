// Writing pixels (words 0x00RRGGBB, top row first) as an 8-bit RGB PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns false (and leaves no partial file behind) when the file cannot be
// written or the size is not positive.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height);

// The same in two steps: the file's bytes (empty when the size is not
// positive or compressing fails), then the file.
std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int width, int height);
bool WritePngFile(const std::string& path, const std::vector<unsigned char>& png);
