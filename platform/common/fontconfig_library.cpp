#include "platform/common/fontconfig_library.h"

#include <dlfcn.h>

namespace plat::detail {

namespace {

template <typename F>
bool Bind(void* handle, const char* name, F& slot) {
  slot = reinterpret_cast<F>(dlsym(handle, name));
  return slot != nullptr;
}

// Holds the library for the process; FcFini at exit keeps leak checkers
// quiet. The handle itself stays open: fonts made from the configuration's
// answers outlive this object's destructor order.
struct Loaded {
  FontConfigLibrary api{};
  bool ready = false;

  Loaded() {
    void* handle = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    const bool all =
        Bind(handle, "FcInit", api.Init) && Bind(handle, "FcFini", api.Fini) &&
        Bind(handle, "FcPatternCreate", api.PatternCreate) &&
        Bind(handle, "FcPatternDestroy", api.PatternDestroy) &&
        Bind(handle, "FcPatternAddString", api.PatternAddString) &&
        Bind(handle, "FcPatternAddInteger", api.PatternAddInteger) &&
        Bind(handle, "FcPatternAddBool", api.PatternAddBool) &&
        Bind(handle, "FcPatternGetString", api.PatternGetString) &&
        Bind(handle, "FcPatternGetInteger", api.PatternGetInteger) &&
        Bind(handle, "FcPatternGetBool", api.PatternGetBool) &&
        Bind(handle, "FcPatternGetMatrix", api.PatternGetMatrix) &&
        Bind(handle, "FcConfigSubstitute", api.ConfigSubstitute) &&
        Bind(handle, "FcDefaultSubstitute", api.DefaultSubstitute) &&
        Bind(handle, "FcFontMatch", api.FontMatch) && Bind(handle, "FcFontSort", api.FontSort) &&
        Bind(handle, "FcFontSetDestroy", api.FontSetDestroy) &&
        Bind(handle, "FcPatternGetCharSet", api.PatternGetCharSet) &&
        Bind(handle, "FcCharSetHasChar", api.CharSetHasChar);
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

PatternPtr StylePattern(const FontConfigLibrary* fc, const std::vector<std::string>& families, bool bold,
                        bool italic, const std::string& language) {
  PatternPtr pattern(fc->PatternCreate(), PatternFree{fc});
  if (!pattern) return pattern;
  for (const std::string& family : families)
    if (!family.empty())
      fc->PatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!language.empty())
    fc->PatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
  fc->PatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc->PatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc->PatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  fc->ConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  fc->DefaultSubstitute(pattern.get());
  return pattern;
}

}  // namespace plat::detail
