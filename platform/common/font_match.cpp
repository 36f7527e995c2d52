// The fonts a bound book carries, then the system's (MatchSystemFont: the
// fontconfig backends' in font_system_fontconfig.cpp, Windows' in
// platform/win32/win32_fonts.cpp), cached per family and style.
#include "platform/common/font_match.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace plat::detail {

namespace {

std::string LowerAscii(std::string s) {
  // std::tolower is undefined for negative values, which UTF-8 bytes above 0x7F become where char
  // is signed; hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

using Key = std::tuple<std::string, bool, bool>;

// fontconfig compares family names without case already; folding the key
// keeps "Arial" and "arial" on one entry as well.
Key KeyOf(const std::string& family, bool bold, bool italic) {
  return {LowerAscii(family), bold, italic};
}

// Both tables below are read by whichever thread first makes a font (the
// reader's start-up makes one while the book, and its fonts, load on
// another) and only ever grow: an entry once made never changes, so a
// reference handed out stays good for the process.
std::mutex& TablesLock() {
  static std::mutex lock;
  return lock;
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
  const std::lock_guard<std::mutex> hold(TablesLock());
  if (auto carried = Carried().find(key); carried != Carried().end()) return carried->second;
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.emplace(std::move(key), MatchSystemFont(family, bold, italic)).first;
  return it->second;
}

bool AddCarriedFont(const std::string& family, bool bold, bool italic, FontFileChoice choice) {
  const std::lock_guard<std::mutex> hold(TablesLock());
  return Carried().try_emplace(KeyOf(family, bold, italic), std::move(choice)).second;
}

}  // namespace plat::detail
