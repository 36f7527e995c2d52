#include "tools/make/french_spacing.h"

#include <string_view>

bool IsFrench(const std::string& language) {
  return language.size() >= 2 && (language[0] | 0x20) == 'f' && (language[1] | 0x20) == 'r' &&
         (language.size() == 2 || language[2] == '-' || language[2] == '_');
}

bool KeepsSpaceUnbroken(const std::vector<TSpan>& spans, size_t i) {
  if (i == 0 || i + 1 >= spans.size() || spans[i].What != TSpan::Kind::Space) return false;
  const TSpan& before = spans[i - 1];
  const TSpan& after = spans[i + 1];
  if (before.What != TSpan::Kind::Text || after.What != TSpan::Kind::Text) return false;
  const std::string_view next(after.Text);
  const std::string_view last(before.Text);
  for (const std::string_view mark : {";", ":", "!", "?", "\xC2\xBB"})
    if (next.substr(0, mark.size()) == mark) return true;
  const std::string_view open = "\xC2\xAB";
  return last.size() >= open.size() && last.substr(last.size() - open.size()) == open;
}
