// A face for a character that the face asked for lacks, chosen as a
// desktop's text stack chooses one: fontconfig's order of the installed
// faces for that family, style and language, the first that has the
// character. Used by the book compiler, which sets running text in any
// script; the reader never asks (it draws the compiler's pictures).
#pragma once

#include <string>
#include <vector>

namespace plat::detail {

// The family (UTF-8) of the first scalable, uncoloured installed face in
// fontconfig's order for (families, bold, italic, language) that maps `cp`
// (the families in order of preference);
// empty when none does or fontconfig is missing. The order is worked out
// once per request and kept for the process, so each character costs a
// walk of the faces' character sets only.
std::string FallbackFamily(char32_t cp, const std::vector<std::string>& families, bool bold, bool italic,
                           const std::string& language);

}  // namespace plat::detail
