// French typography's spaces: the space before ; : ! ? and » and the one
// after « are kept with the words beside them (no line breaks there), as
// a French typesetter sets them. Only spaces the author wrote are kept so;
// none is added.
#pragma once

#include <string>
#include <vector>

#include "tools/make/markup.h"

// The language tag is French (fr, fr-FR, fr_CA, ...).
bool IsFrench(const std::string& language);
// The space spans[i] is one of those.
bool KeepsSpaceUnbroken(const std::vector<TSpan>& spans, size_t i);

// U+00A0, the no-break space such a space becomes.
inline constexpr const char* NoBreakSpace = "\xC2\xA0";
