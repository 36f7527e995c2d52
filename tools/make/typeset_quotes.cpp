// Block quotes: a hairline down the left of every line of a quoted block,
// RuleAt pixels into the quote's room (its text starts NestIndent in, and
// the same room stays free on the right). The rules of nested quotes share
// one picture at the line's start, which takes the room left of the text;
// it is drawn once the page is known, reaching up through the gap to the
// line above when that line has the same rule, so that a quote's rule runs
// unbroken past its paragraph breaks.
#include "tools/make/typesetter.h"

#include <algorithm>

#include "styles/styles.h"

namespace typeset_detail {

namespace {

constexpr int RuleAt = 6;

}  // namespace

void TTypesetter::AddQuoteRules(TOutLine& line, const TBlock& b) {
  if (b.Quotes.empty() || line.Boxes.empty() || line.Gap > 0 || line.Break) return;
  // A right-aligned or centred line's first box does not start at its indent.
  if (line.Align != laLeft && line.Align != laJustify) return;
  std::vector<TQuoteRule> rules;
  for (const TQuoteRule& q : b.Quotes) {
    const int x = q.Indent + ListRoom(b, q.Lists) + RuleAt;
    if (x < line.LeftIndent) rules.push_back({x, 0, q.Id});
  }
  if (rules.empty()) return;
  TBox box;  // painted by QuoteRulePaint
  box.Style = GlyphStyle;
  box.Width = line.LeftIndent - rules.front().Indent;
  box.Ascent = line.Ascent;
  box.Below = line.Descent;
  line.LeftIndent = rules.front().Indent;
  line.QuoteRules = std::move(rules);
  line.Boxes.insert(line.Boxes.begin(), std::move(box));
}

// The rules' picture of a line whose top is reach pixels below the bottom
// of the line above; the rules that line has too reach up to it.
void TTypesetter::QuoteRulePaint(TOutLine& line, const std::vector<TQuoteRule>& above, int reach) {
  TBox& box = line.Boxes.front();
  const int w = box.Width, h = std::max(1, line.Ascent + line.Descent) + reach;
  std::vector<int> xs, tops;  // per rule: its column in the picture, the row it starts at
  box.More().Key = "q|" + std::to_string(w) + "|" + std::to_string(h) + "|" +
                   std::to_string(line.Ascent + reach);
  for (const TQuoteRule& q : line.QuoteRules) {
    const bool goesOn = std::any_of(above.begin(), above.end(), [&](const TQuoteRule& a) {
      return a.Id == q.Id && a.Indent == q.Indent;
    });
    xs.push_back(q.Indent - line.QuoteRules.front().Indent);
    tops.push_back(goesOn ? 0 : reach);
    box.More().Key += "|" + std::to_string(xs.back()) + ":" + std::to_string(tops.back());
  }
  box.More().Paint = [this, xs, tops, w, h, ascent = line.Ascent + reach](int, int, int) {
    std::vector<std::uint32_t> px(size_t(w) * size_t(h), Settings.TransparentColor);
    for (size_t k = 0; k < xs.size(); ++k)
      for (int y = tops[k]; y < h; ++y)
        px[size_t(y) * size_t(w) + size_t(xs[k])] = Settings.TextColor;
    return Opaque(std::move(px), w, h, ascent);
  };
}

}  // namespace typeset_detail
