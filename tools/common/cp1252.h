// Text of a book is code page 1252 (one byte a character); sources are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Converts UTF-8 to code page 1252. Returns false when a character has no
// code page 1252 byte or the UTF-8 is broken; `bad` then describes the first
// such character ("U+4E2D", "a broken UTF-8 sequence").
bool Utf8ToCp1252(const std::string& utf8, std::string& out, std::string& bad);
// Decodes the UTF-8 character at s[i] and moves i past it; false (i kept)
// for a broken, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view s, size_t& i, std::uint32_t& cp);
// Converts code page 1252 to UTF-8; the five bytes without a character
// become U+FFFD.
std::string Cp1252ToUtf8(const std::string& text);

// The character a code page 1252 byte stands for (the five holes stand for
// the control character of the same number).
char32_t Cp1252ToCodePoint(unsigned char byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(char32_t cp, std::string& out);
