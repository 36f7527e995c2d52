#include "platform/fonts.h"

namespace plat {

namespace {
constexpr char16_t HighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return HighHalf[byte - 0x80];
  return byte;
}

std::string Cp1252ToUtf8(const char* text, std::size_t length) {
  std::string out;
  // A lower bound only: bytes from 0x80 up take two or three bytes each.
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(text[i]));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // Byte 0xE9 stays U+00E9 and becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {  // every code point of the table is below 0x10000
      // Byte 0x80 maps to U+20AC and becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace plat
