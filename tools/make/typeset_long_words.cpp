// A word wider than the column: broken at its hyphenation points when they
// cut it into lines that fit, else at any letter (with a hyphen), so that
// the line breaker can start it beside the words before it and nothing is
// stranded; a word of three lines or more is broken as often as it needs.
// Only what that cannot set is cut into pieces (SplitToFit).
#include "tools/make/typesetter.h"

#include <algorithm>

namespace typeset_detail {

namespace {

constexpr size_t LongestBroken = MostPointsBroken;  // longer runs are not words: cut

}  // namespace

bool TTypesetter::FitsInLines(const TFace& face, const std::string& text,
                              const std::vector<THyphenPoint>& points) {
  const int limit = Geometry.ColumnWidth() - std::max(Settings.Indent, 0);
  std::string piece;
  const auto width = [&](size_t from, size_t to, bool hyphen) {
    piece.clear();
    AppendWithoutSoftHyphens(piece, std::string_view(text).substr(from, to - from));
    if (hyphen) piece.push_back('-');
    return Painter.Width(face, piece);
  };
  // Line by line, the farthest point whose piece fits; then the rest.
  size_t from = 0, k = 0;
  while (width(from, text.size(), false) > limit) {
    size_t best = from;
    for (; k < points.size(); ++k) {
      if (points[k].Offset <= from) continue;
      if (width(from, points[k].Offset, points[k].AddHyphen) > limit) break;
      best = points[k].Offset;
    }
    if (best == from) return false;
    from = best;
  }
  return true;
}

const std::vector<THyphenPoint>* TTypesetter::LongWordPoints(const TFace& face,
                                                             const std::string& text) {
  if (text.size() > LongestBroken || text.find(SoftHyphen) != std::string::npos) return nullptr;
  const std::vector<THyphenPoint>& patterns = HyphenPoints(text);
  if (FitsInLines(face, text, patterns)) return &patterns;
  LetterPoints.clear();
  // Between characters only: never inside a UTF-8 sequence, nor before a
  // combining mark (U+0300..U+036F: its lead byte 0xCC or 0xCD).
  for (size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80 && c != 0xCC && c != 0xCD) LetterPoints.push_back({i, true});
  }
  return FitsInLines(face, text, LetterPoints) ? &LetterPoints : nullptr;
}

}  // namespace typeset_detail
