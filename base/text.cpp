/*
 * Turns integers into decimal text and back, with small clamping, upper-case and padding helpers;
 * both parsers share one strict digit loop.
 */
#include "base/text.h"

#include <algorithm>
#include <climits>
#include <cstring>

// ---- Integers and texts ----------------------------------------------------

std::string IntToText(int64_t n) { return std::to_string(n); }

bool TryTextToInt(const std::string& text, int32_t& value) {
  value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Refuses empty text and a lone sign, which the loop would let through as 0.
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound is one above INT32_MAX so the digits of -2147483648 pass; a positive 2147483648
    // fails below, once the sign is applied. Stopping early also keeps v from overflowing on long
    // input.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t TextToInt(const std::string& text) {
  int32_t v = 0;
  return TryTextToInt(text, v) ? v : 0;
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t ClampInt(int32_t value, int32_t a, int32_t b) {
  int32_t low = MinInt(a, b), high = MaxInt(a, b);
  return value < low ? low : value > high ? high : value;
}

// "5" becomes "05" and empty text "00"; longer text comes back uncut.
std::string PadTwoDigits(std::string text) {
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}
