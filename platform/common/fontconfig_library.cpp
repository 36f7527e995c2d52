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
    const bool all =
        lib.Bind("FcInit", api.Init) && lib.Bind("FcFini", api.Fini) &&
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
        lib.Bind("FcFontMatch", api.FontMatch);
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

}  // namespace plat::detail
