#include "tools/make/bidi.h"

#include <fribidi.h>

#include <algorithm>

#include "tools/common/cp1252.h"

TBidiLevels ResolveLevels(const std::vector<std::string>& words, TDirection direction) {
  TBidiLevels out;
  out.Words.assign(words.size(), 0);
  out.Spaces.assign(words.size(), 0);
  // The paragraph as one text, a space between words; for each word the
  // index of its first character, and where its level is read.
  std::vector<FriBidiChar> text;
  std::vector<size_t> first(words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text.push_back(' ');
    first[i] = text.size();
    for (size_t at = 0; at < words[i].size();) {
      std::uint32_t cp = 0;
      if (!DecodeUtf8(words[i], at, cp)) {
        cp = 0xFFFD;
        ++at;
      }
      text.push_back(cp);
    }
  }
  if (text.empty()) return out;
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  fribidi_get_bidi_types(text.data(), n, types.data());
  fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
  FriBidiParType base = direction == TDirection::Rtl   ? FRIBIDI_PAR_RTL
                        : direction == TDirection::Ltr ? FRIBIDI_PAR_LTR
                                                       : FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) ==
      0)
    return out;
  out.Rtl = FRIBIDI_IS_RTL(base);
  for (size_t i = 0; i < words.size(); ++i) {
    // A word shows as one piece: it takes the level of its first character
    // with a direction of its own (its first character when none has).
    const size_t end = i + 1 < words.size() ? first[i + 1] - 1 : text.size();
    size_t at = first[i];
    while (at < end && !FRIBIDI_IS_STRONG(types[at])) ++at;
    if (at == end) at = first[i];
    out.Words[i] = at < text.size() ? levels[at] : (out.Rtl ? 1 : 0);
    if (i > 0) out.Spaces[i] = levels[first[i] - 1];
  }
  return out;
}

std::vector<size_t> VisualOrder(const std::vector<std::uint8_t>& levels) {
  std::vector<size_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return order;
  const std::uint8_t highest = *std::max_element(levels.begin(), levels.end());
  std::uint8_t lowestOdd = 255;
  for (std::uint8_t l : levels)
    if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= level) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                   order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}
