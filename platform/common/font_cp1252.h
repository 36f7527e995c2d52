// Characters reach the platform as code page 1252 bytes. These map them to the
// Unicode code points the font files are indexed by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::detail {

// 0x00-0x7F and 0xA0-0xFF are the code points of the same number; 0x80-0x9F
// hold the typographic extras (euro, quotes, dashes...). The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control code
// point of the same number, so every byte has exactly one image.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// The same mapping over a run of bytes, encoded as UTF-8 (for font family names).
std::string Cp1252ToUtf8(const char* text, std::size_t length);

}  // namespace plat::detail
