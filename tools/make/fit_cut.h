// Cutting a text too wide for its room into pieces, each as long as fits.
//
// A piece takes characters while the text so far, measured whole, is no
// wider than the limit; the character that would make it wider starts the
// next piece, and every piece takes at least one character. The result is
// what measuring after every character gives, found with a few measurements
// a piece instead of one a character (a long code line or run of letters
// was quadratic): it relies on a prefix never being wider than a longer
// prefix of the same text, which holds while no glyph's advance, kerned,
// is negative.
#pragma once

#include <functional>
#include <string>
#include <vector>

// width measures a text in pixels. An empty text gives one empty piece.
std::vector<std::string> CutToFit(const std::string& text, int limit,
                                  const std::function<int(const std::string&)>& width);
