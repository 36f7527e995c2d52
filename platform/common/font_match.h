// Choosing a font file for a family name and style: the fonts a bound book
// carries first, then the system's through fontconfig.
#pragma once

#include <cstddef>
#include <string>

namespace plat::detail {

struct FontFileChoice {
  std::string file;                     // empty when no scalable font is installed at all; for
                                        // a carried font a name of its own, unique per font
  const unsigned char* data = nullptr;  // a carried font's bytes, else null
  std::size_t size = 0;
  int index = 0;          // face index inside the file (collections)
  bool embolden = false;  // the file's face is lighter than asked for: thicken it
  bool oblique = false;   // the file's face is upright but italic was asked for: slant it
  std::string family;     // the family of the face chosen (system fonts)
};

// The face that best serves `family` (UTF-8, matched without regard to case):
// a carried font given for it, else the installed face fontconfig picks
// (aliases such as metric-compatible substitutes applied; empty asks for the
// default sans face). Results are cached for the process; any thread may
// ask.
const FontFileChoice& MatchFontFile(const std::string& family, bool bold, bool italic);
// The installed face alone, carried fonts not looked at; not cached.
FontFileChoice MatchSystemFont(const std::string& family, bool bold, bool italic);
// Makes MatchFontFile answer with these bytes for (family, bold, italic)
// from now on, unless a carried font was given for it already: the first
// stands (returns false for the others). The bytes must live as long as the
// process's fonts.
bool AddCarriedFont(const std::string& family, bool bold, bool italic, FontFileChoice choice);

}  // namespace plat::detail
