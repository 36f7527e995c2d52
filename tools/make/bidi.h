// Bidirectional paragraphs: each word's embedding level by the Unicode
// algorithm (FriBidi), and a line's items put in the order they show,
// left to right.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/make/markup.h"

// The levels of a paragraph of words (UTF-8 each, in logical order) and of
// the spaces between them, given the paragraph's direction (Auto: its
// first character with a direction of its own, else left to right).
struct TBidiLevels {
  bool Rtl = false;                  // the paragraph's base direction
  std::vector<std::uint8_t> Words;   // [i]: word i's level
  std::vector<std::uint8_t> Spaces;  // [i]: the level of the space before word i ([0] unused)
};
TBidiLevels ResolveLevels(const std::vector<std::string>& words, TDirection direction);

// The visual order (left to right) of items of the given levels: rule L2,
// from the highest level down to the lowest odd one every run at that
// level or above is reversed. order[k] is the index of the k-th item shown.
std::vector<size_t> VisualOrder(const std::vector<std::uint8_t>& levels);
