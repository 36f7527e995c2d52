#include "platform/common/font_match.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/common/fontconfig_library.h"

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

FontFileChoice MatchSystemFont(const std::string& family, bool bold, bool italic) {
  FontFileChoice choice;
  const FontConfigLibrary* fc = FontConfig();
  if (!fc) return choice;

  PatternPtr pattern = StylePattern(fc, {family}, bold, italic, std::string());
  if (!pattern) return choice;

  FcResult result = FcResultNoMatch;
  PatternPtr match(fc->FontMatch(nullptr, pattern.get(), &result), PatternFree{fc});
  if (!match) return choice;
  FcChar8* file = nullptr;
  if (fc->PatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return choice;
  choice.file = reinterpret_cast<const char*>(file);
  FcChar8* name = nullptr;
  if (fc->PatternGetString(match.get(), FC_FAMILY, 0, &name) == FcResultMatch && name)
    choice.family = reinterpret_cast<const char*>(name);
  int index = 0;
  if (fc->PatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
  int weight = FC_WEIGHT_REGULAR;
  fc->PatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  int slant = FC_SLANT_ROMAN;
  fc->PatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  // The configuration's synthetic rules mark a face lacking the style by
  // asking for emboldening or a slant matrix (and report the asked-for
  // weight and slant); a configuration without those rules leaves the face's
  // own weight and slant to tell.
  FcBool embolden = FcFalse;
  fc->PatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden);
  FcMatrix* matrix = nullptr;
  const bool slanted = fc->PatternGetMatrix(match.get(), FC_MATRIX, 0, &matrix) == FcResultMatch &&
                       matrix && matrix->xy != 0;
  choice.embolden = bold && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
  choice.oblique = italic && (slanted || slant == FC_SLANT_ROMAN);
  return choice;
}

const FontFileChoice& MatchFontFile(const std::string& family, bool bold, bool italic) {
  Key key = KeyOf(family, bold, italic);
  const std::lock_guard<std::mutex> hold(TablesLock());
  if (auto carried = Carried().find(key); carried != Carried().end()) return carried->second;
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), MatchSystemFont(family, bold, italic)).first;
  return it->second;
}

bool AddCarriedFont(const std::string& family, bool bold, bool italic, FontFileChoice choice) {
  const std::lock_guard<std::mutex> hold(TablesLock());
  return Carried().try_emplace(KeyOf(family, bold, italic), std::move(choice)).second;
}

}  // namespace plat::detail
