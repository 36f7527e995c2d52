// Integers as text and small integer helpers.
#pragma once

#include <cstdint>
#include <string>

std::string IntToText(int64_t n);
// Optional sign, then decimal digits, nothing else. Any other text (empty,
// junk, trailing characters, out of 32-bit range) gives 0.
int32_t TextToInt(const std::string& text);
// As TextToInt, but tells whether the text was a number.
bool TryTextToInt(const std::string& text, int32_t& value);
std::string UpperCaseAscii(std::string text);
int32_t MinInt(int32_t a, int32_t b);
int32_t MaxInt(int32_t a, int32_t b);
// value limited to the range between a and b, whichever is smaller.
int32_t ClampInt(int32_t value, int32_t a, int32_t b);
std::string PadTwoDigits(std::string text);
