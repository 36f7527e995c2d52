// fontconfig, loaded at run time by its soname (libfontconfig.so.1) the first
// time a font is looked up. The portable reader links no fontconfig: the
// library is on every desktop, but a copy linked in statically would tie the
// program to the C library of the machine that built it. Without the library
// the reader draws only with the fonts its book carries.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>
#include <vector>

namespace plat::detail {

struct FontConfigLibrary {
  decltype(&FcInit) Init;
  decltype(&FcFini) Fini;
  decltype(&FcPatternCreate) PatternCreate;
  decltype(&FcPatternDestroy) PatternDestroy;
  decltype(&FcPatternAddString) PatternAddString;
  decltype(&FcPatternAddInteger) PatternAddInteger;
  decltype(&FcPatternAddBool) PatternAddBool;
  decltype(&FcPatternGetString) PatternGetString;
  decltype(&FcPatternGetInteger) PatternGetInteger;
  decltype(&FcPatternGetBool) PatternGetBool;
  decltype(&FcPatternGetMatrix) PatternGetMatrix;
  decltype(&FcConfigSubstitute) ConfigSubstitute;
  decltype(&FcDefaultSubstitute) DefaultSubstitute;
  decltype(&FcFontMatch) FontMatch;
  // Finding a face for a character the asked-for face lacks (the book
  // compiler's fallback faces).
  decltype(&FcFontSort) FontSort;
  decltype(&FcFontSetDestroy) FontSetDestroy;
  decltype(&FcPatternGetCharSet) PatternGetCharSet;
  decltype(&FcCharSetHasChar) CharSetHasChar;
};

// The loaded and initialised library, or null when it is not installed (or
// lacks a function, or its configuration cannot be loaded). Loaded once; the
// configuration is given back at exit.
const FontConfigLibrary* FontConfig();

// Owns a pattern the library made.
struct PatternFree {
  const FontConfigLibrary* fc;
  void operator()(FcPattern* p) const { fc->PatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

// A request for scalable faces of the families (in order of preference,
// empty ones left out), the style and, when not empty, the language, with
// the configuration's and the default substitutions made; null when the
// library cannot make one.
PatternPtr StylePattern(const FontConfigLibrary* fc, const std::vector<std::string>& families,
                        bool bold, bool italic, const std::string& language);

}  // namespace plat::detail
