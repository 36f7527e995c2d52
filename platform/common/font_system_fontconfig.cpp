// The installed face for a family and style, as fontconfig picks it (the
// Linux backends).
#include <memory>

#include "platform/common/font_match.h"
#include "platform/common/fontconfig_library.h"

namespace plat::detail {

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
  if (fc->PatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
    choice.index = index;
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

}  // namespace plat::detail
