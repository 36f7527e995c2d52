// The platform's side of the fonts a book carries: looking an installed font
// up for the binder, and making fonts from carried bytes for the reader.
#include <algorithm>
#include <string>

#include "platform/api.h"
#include "platform/fonts.h"
#include "platform/common/font_match.h"

namespace plat {

namespace {

// The family as FaceFor sees it: the font description's 31 characters of
// code page 1252, in UTF-8.
std::string FamilyOf(const std::string& faceName) {
  const std::size_t n =
      std::min<std::size_t>(faceName.size(), sizeof(FontDescription{}.faceName) - 1);
  const std::size_t end = std::min(n, faceName.find('\0'));
  return Cp1252ToUtf8(faceName.data(), end);
}

}  // namespace

InstalledFont FindInstalledFont(const std::string& family, bool bold, bool italic) {
  const detail::FontFileChoice choice = detail::MatchSystemFont(FamilyOf(family), bold, italic);
  InstalledFont found;
  found.file = choice.file;
  found.index = choice.index;
  found.embolden = choice.embolden;
  found.oblique = choice.oblique;
  found.family = choice.family;
  return found;
}

void UseCarriedFont(const std::string& family, bool bold, bool italic, const void* data,
                    std::size_t size, const InstalledFont& how) {
  if (!data || size == 0) return;
  detail::FontFileChoice choice;
  // Faces are cached by this name: one per carried font's bytes and face.
  choice.file = "carried font at " + std::to_string(reinterpret_cast<std::uintptr_t>(data));
  choice.data = static_cast<const unsigned char*>(data);
  choice.size = size;
  choice.index = how.index;
  choice.embolden = how.embolden;
  choice.oblique = how.oblique;
  if (detail::AddCarriedFont(FamilyOf(family), bold, italic, std::move(choice)))
    ForgetFontRequests();
}

}  // namespace plat
