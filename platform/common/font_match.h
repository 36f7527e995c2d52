// Choosing a font file for a family name and style, through fontconfig.
#pragma once

#include <string>

namespace plat::detail {

struct FontFileChoice {
  std::string file;    // empty when no scalable font is installed at all
  int index = 0;       // face index inside the file (collections)
  bool embolden = false;  // the file's face is lighter than asked for: thicken it
  bool oblique = false;   // the file's face is upright but italic was asked for: slant it
};

// The installed face that best serves `family` (UTF-8, matched without regard
// to case, aliases such as metric-compatible substitutes applied; empty asks
// for the default sans face). Results are cached for the process.
const FontFileChoice& MatchFontFile(const std::string& family, bool bold, bool italic);

}  // namespace plat::detail
