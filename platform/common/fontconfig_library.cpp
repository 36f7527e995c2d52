#include "platform/common/fontconfig_library.h"

#include "platform/shared_library.h"

namespace plat::detail {

namespace {

// Holds the library for the process; FcFini at exit keeps leak checkers
// quiet. The handle itself stays open: fonts made from the configuration's
// answers outlive this object's destructor order.
struct Loaded {
  FontConfigLibrary api{};
  bool ready = false;

  Loaded() {
    const SharedLibrary lib = SharedLibrary::Open("libfontconfig.so.1");
    if (!lib) return;
    const bool all = lib.Bind("FcInit", api.Init) && lib.Bind("FcFini", api.Fini) &&
                     lib.Bind("FcPatternCreate", api.PatternCreate) &&
                     lib.Bind("FcPatternDestroy", api.PatternDestroy) &&
                     lib.Bind("FcPatternAddString", api.PatternAddString) &&
                     lib.Bind("FcPatternAddInteger", api.PatternAddInteger) &&
                     lib.Bind("FcPatternAddBool", api.PatternAddBool) &&
                     lib.Bind("FcPatternGetString", api.PatternGetString) &&
                     lib.Bind("FcPatternGetInteger", api.PatternGetInteger) &&
                     lib.Bind("FcPatternGetBool", api.PatternGetBool) &&
                     lib.Bind("FcPatternGetMatrix", api.PatternGetMatrix) &&
                     lib.Bind("FcConfigSubstitute", api.ConfigSubstitute) &&
                     lib.Bind("FcDefaultSubstitute", api.DefaultSubstitute) &&
                     lib.Bind("FcFontMatch", api.FontMatch) &&
                     lib.Bind("FcFontSort", api.FontSort) &&
                     lib.Bind("FcFontSetDestroy", api.FontSetDestroy) &&
                     lib.Bind("FcPatternGetCharSet", api.PatternGetCharSet) &&
                     lib.Bind("FcCharSetHasChar", api.CharSetHasChar);
    ready = all && api.Init() == FcTrue;
  }
  ~Loaded() {
    if (ready) api.Fini();
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

}  // namespace

const FontConfigLibrary* FontConfig() {
  static const Loaded loaded;
  return loaded.ready ? &loaded.api : nullptr;
}

PatternPtr StylePattern(const FontConfigLibrary* fc, const std::vector<std::string>& families,
                        bool bold, bool italic, const std::string& language) {
  PatternPtr pattern(fc->PatternCreate(), PatternFree{fc});
  if (!pattern) return pattern;
  for (const std::string& family : families)
    if (!family.empty())
      fc->PatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!language.empty())
    fc->PatternAddString(pattern.get(), FC_LANG,
                         reinterpret_cast<const FcChar8*>(language.c_str()));
  fc->PatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->PatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc->PatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  fc->ConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  fc->DefaultSubstitute(pattern.get());
  return pattern;
}

}  // namespace plat::detail
