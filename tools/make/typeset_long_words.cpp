// A word wider than the column: broken at its hyphenation points when one
// of them cuts it into two lines that fit, else at any letter (with a
// hyphen), so that the line breaker can start it beside the words before
// it and nothing is stranded. The breaker breaks a word once, so a word
// that needs three lines or more is cut into pieces instead (SplitToFit).
#include "tools/make/typesetter.h"

#include <algorithm>

namespace typeset_detail {

namespace {

constexpr size_t LongestBroken = 128;  // longer runs are not words: cut

}  // namespace

bool TTypesetter::FitsInTwoLines(const TFace& face, const std::string& text,
                                 const std::vector<THyphenPoint>& points) {
  const int limit = Geometry.ColumnWidth() - std::max(Settings.Indent, 0);
  std::string piece;
  const auto width = [&](size_t from, size_t to, bool hyphen) {
    piece.clear();
    AppendWithoutSoftHyphens(piece, std::string_view(text).substr(from, to - from));
    if (hyphen) piece.push_back('-');
    return Painter.Width(face, piece);
  };
  // The farthest point whose first line fits, and whether the rest does.
  size_t best = 0;
  for (const THyphenPoint& p : points) {
    if (width(0, p.Offset, p.AddHyphen) > limit) break;
    best = p.Offset;
  }
  return best > 0 && width(best, text.size(), false) <= limit;
}

const std::vector<THyphenPoint>* TTypesetter::LongWordPoints(const TFace& face,
                                                             const std::string& text) {
  if (text.size() > LongestBroken || text.find(SoftHyphen) != std::string::npos) return nullptr;
  const std::vector<THyphenPoint>& patterns = HyphenPoints(text);
  if (FitsInTwoLines(face, text, patterns)) return &patterns;
  LetterPoints.clear();
  // Between characters only: never inside a UTF-8 sequence, nor before a
  // combining mark (U+0300..U+036F: its lead byte 0xCC or 0xCD).
  for (size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80 && c != 0xCC && c != 0xCD) LetterPoints.push_back({i, true});
  }
  return FitsInTwoLines(face, text, LetterPoints) ? &LetterPoints : nullptr;
}

}  // namespace typeset_detail
