// The fonts a bound book carries, then the system's (MatchSystemFont: the
// fontconfig backends' in font_system_fontconfig.cpp, Windows' in
// platform/win32/win32_fonts.cpp), cached per family and style.
#include "platform/common/font_match.h"

#include <cctype>
#include <map>
#include <memory>
#include <tuple>

namespace plat::detail {

namespace {

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

using Key = std::tuple<std::string, bool, bool>;

// fontconfig compares family names without case already; folding the key
// keeps "Arial" and "arial" on one entry as well.
Key KeyOf(const std::string& family, bool bold, bool italic) {
  return {LowerAscii(family), bold, italic};
}

std::map<Key, FontFileChoice>& Carried() {
  static std::map<Key, FontFileChoice> carried;
  return carried;
}

std::map<Key, FontFileChoice>& Cache() {
  static std::map<Key, FontFileChoice> cache;
  return cache;
}

}  // namespace

const FontFileChoice& MatchFontFile(const std::string& family, bool bold, bool italic) {
  Key key = KeyOf(family, bold, italic);
  if (auto carried = Carried().find(key); carried != Carried().end()) return carried->second;
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), MatchSystemFont(family, bold, italic)).first;
  return it->second;
}

void AddCarriedFont(const std::string& family, bool bold, bool italic, FontFileChoice choice) {
  Carried()[KeyOf(family, bold, italic)] = std::move(choice);
}

}  // namespace plat::detail
