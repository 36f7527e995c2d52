// Text of a book is code page 1252 (one byte a character); sources are UTF-8.
#pragma once

#include <string>

// Converts UTF-8 to code page 1252. Returns false when a character has no
// code page 1252 byte or the UTF-8 is broken; `bad` then describes the first
// such character ("U+4E2D", "a broken UTF-8 sequence").
bool Utf8ToCp1252(const std::string& utf8, std::string& out, std::string& bad);
// Converts code page 1252 to UTF-8; the five bytes without a character
// become U+FFFD.
std::string Cp1252ToUtf8(const std::string& text);

// The character a code page 1252 byte stands for (the five holes stand for
// the control character of the same number).
char32_t Cp1252ToCodePoint(unsigned char byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(char32_t cp, std::string& out);
