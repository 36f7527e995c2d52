#include "base/outside_links.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

OutsideLinkVerdict JudgeOutsideLink(std::string_view link) {
  bool scheme = false;
  for (const std::string_view s : {"http://", "https://", "mailto:"})
    if (StartsWithNoCase(link, s) && link.size() > s.size()) scheme = true;
  if (!scheme) return OutsideLinkVerdict::OtherScheme;
  if (link.size() > MaxOutsideLinkLength) return OutsideLinkVerdict::TooLong;
  for (const char c : link)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7F') return OutsideLinkVerdict::BadByte;
  return OutsideLinkVerdict::Allowed;
}

std::string OutsideLinkRefusal(OutsideLinkVerdict verdict) {
  switch (verdict) {
    case OutsideLinkVerdict::Allowed: return "";
    case OutsideLinkVerdict::OtherScheme: return "is not an http, https or mailto address";
    case OutsideLinkVerdict::TooLong:
      return "is longer than " + std::to_string(MaxOutsideLinkLength) + " bytes";
    case OutsideLinkVerdict::BadByte: return "holds a space or a control character";
  }
  return "";
}
