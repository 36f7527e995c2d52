#include "platform/common/font_match.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <map>
#include <memory>
#include <tuple>

namespace plat::detail {

namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

// Loads the configuration once and gives it back at exit, so leak checkers
// see a clean process.
struct FontConfigLibrary {
  bool ready = FcInit() == FcTrue;
  ~FontConfigLibrary() {
    if (ready) FcFini();
  }
};

FontFileChoice Resolve(const std::string& family, bool bold, bool italic) {
  FontFileChoice choice;
  static const FontConfigLibrary library;
  if (!library.ready) return choice;

  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return choice;
  if (!family.empty())
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return choice;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return choice;
  choice.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
  // The configuration's synthetic rules mark a face lacking the style by
  // asking for emboldening or a slant matrix (and report the asked-for
  // weight and slant); a configuration without those rules leaves the face's
  // own weight and slant to tell.
  FcBool embolden = FcFalse;
  FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden);
  FcMatrix* matrix = nullptr;
  const bool slanted = FcPatternGetMatrix(match.get(), FC_MATRIX, 0, &matrix) == FcResultMatch &&
                       matrix && matrix->xy != 0;
  choice.embolden = bold && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
  choice.oblique = italic && (slanted || slant == FC_SLANT_ROMAN);
  return choice;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const FontFileChoice& MatchFontFile(const std::string& family, bool bold, bool italic) {
  // fontconfig compares family names without case already; folding the key
  // keeps "Arial" and "arial" on one cache entry as well.
  static std::map<std::tuple<std::string, bool, bool>, FontFileChoice> cache;
  auto key = std::make_tuple(LowerAscii(family), bold, italic);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), Resolve(family, bold, italic)).first;
  return it->second;
}

}  // namespace plat::detail
