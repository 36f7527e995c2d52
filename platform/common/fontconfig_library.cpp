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

}  // namespace plat::detail
