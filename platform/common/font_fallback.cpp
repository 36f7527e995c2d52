#include "platform/fonts.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/common/fontconfig_library.h"

namespace plat {

using detail::FontConfig;
using detail::FontConfigLibrary;
using detail::PatternFree;
using detail::PatternPtr;
using detail::StylePattern;

namespace {

struct FontSetFree {
  const FontConfigLibrary* fc;
  void operator()(FcFontSet* s) const { fc->FontSetDestroy(s); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetFree>;

// The installed faces in the order fontconfig gives for one request.
FontSetPtr SortedFaces(const FontConfigLibrary* fc, const std::vector<std::string>& families,
                       bool bold, bool italic, const std::string& language) {
  PatternPtr pattern = StylePattern(fc, families, bold, italic, language);
  if (!pattern) return FontSetPtr(nullptr, FontSetFree{fc});
  FcResult result = FcResultNoMatch;
  return FontSetPtr(fc->FontSort(nullptr, pattern.get(), FcFalse, nullptr, &result),
                    FontSetFree{fc});
}

// Colour faces (bitmap emoji) are passed over: their glyphs have no
// outline to draw at the text's size.
bool Usable(const FontConfigLibrary* fc, FcPattern* face) {
  FcBool scalable = FcFalse, colour = FcFalse;
  fc->PatternGetBool(face, FC_SCALABLE, 0, &scalable);
  fc->PatternGetBool(face, FC_COLOR, 0, &colour);
  return scalable == FcTrue && colour != FcTrue;
}

}  // namespace

std::string FallbackFamily(char32_t cp, const std::vector<std::string>& families, bool bold,
                           bool italic, const std::string& language) {
  const FontConfigLibrary* fc = FontConfig();
  if (!fc) return std::string();
  using Key = std::tuple<std::vector<std::string>, bool, bool, std::string>;
  static std::mutex lock;
  static std::map<Key, FontSetPtr> sorted;
  const std::lock_guard<std::mutex> hold(lock);
  const Key key{families, bold, italic, language};
  auto at = sorted.find(key);
  if (at == sorted.end()) {
    // A book asks for a handful; a process setting many books in many
    // languages (the fuzzer) would otherwise keep one order for each.
    if (sorted.size() >= 64) sorted.clear();
    at = sorted.emplace(key, SortedFaces(fc, families, bold, italic, language)).first;
  }
  FcFontSet* faces = at->second.get();
  if (!faces) return std::string();
  for (int i = 0; i < faces->nfont; ++i) {
    FcPattern* face = faces->fonts[i];
    FcCharSet* chars = nullptr;
    if (fc->PatternGetCharSet(face, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) continue;
    if (!fc->CharSetHasChar(chars, static_cast<FcChar32>(cp)) || !Usable(fc, face)) continue;
    FcChar8* name = nullptr;
    if (fc->PatternGetString(face, FC_FAMILY, 0, &name) == FcResultMatch && name)
      return reinterpret_cast<const char*>(name);
  }
  return std::string();
}

}  // namespace plat
