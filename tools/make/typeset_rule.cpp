// A thematic break: an ornament of our own, centred on one grid line: a
// hairline on either side of a small diamond, in the text colour.
#include "tools/make/typesetter.h"

#include <algorithm>
#include <cstdlib>

#include "styles/styles.h"

namespace typeset_detail {

namespace {

constexpr int HairlineArm = 36;      // each hairline's length
constexpr int DiamondRadius = 3;     // the diamond's half width and height
constexpr int DiamondClearance = 4;  // room between the hairlines and the diamond
constexpr int RuleWidth = 2 * (HairlineArm + DiamondClearance + DiamondRadius) + 1,
              RuleHeight = 2 * DiamondRadius + 1;

std::vector<std::uint32_t> Ornament(int w, int h, std::uint32_t ink, std::uint32_t paper) {
  std::vector<std::uint32_t> px(size_t(w) * size_t(h), paper);
  const int cx = w / 2, cy = h / 2;
  for (int x = 0; x < HairlineArm; ++x) {
    px[size_t(cy) * size_t(w) + size_t(x)] = ink;
    px[size_t(cy) * size_t(w) + size_t(w - 1 - x)] = ink;
  }
  for (int y = 0; y < h; ++y)
    for (int x = cx - DiamondRadius; x <= cx + DiamondRadius; ++x)
      if (std::abs(x - cx) + std::abs(y - cy) <= DiamondRadius)
        px[size_t(y) * size_t(w) + size_t(x)] = ink;
  return px;
}

}  // namespace

void TTypesetter::Rule(const TBlock& b) {
  ParagraphGap(b.Pos);
  TOutLine line = BlockLine(b, laCentre);
  TBox box;
  box.Style = GlyphStyle;
  box.Width = RuleWidth;
  // The diamond's centre halfway up the grid line.
  const int middle = GridAscent - (GridAscent + GridDescent) / 2;
  box.Ascent = middle + DiamondRadius + 1;
  box.Below = RuleHeight - box.Ascent;
  box.More().Key = "o|rule";
  box.More().Paint = [this, ascent = box.Ascent](int, int, int) {
    return Opaque(Ornament(RuleWidth, RuleHeight, Settings.TextColor, Settings.TransparentColor),
                  RuleWidth, RuleHeight, ascent);
  };
  line.Boxes.push_back(std::move(box));
  OnGrid(line);
  AddLine(std::move(line));
}

}  // namespace typeset_detail
