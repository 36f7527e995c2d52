// A code block's lines on a tint of the paper, each line one picture as wide
// as the block's room and as high as its grid step, so that the tint runs
// on without a seam from line to line.
#include "tools/make/typesetter.h"

#include <algorithm>

#include "styles/styles.h"

namespace typeset_detail {

namespace {

// The paper with a sixteenth of the ink in it.
std::uint32_t Tint(std::uint32_t paper, std::uint32_t ink) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t p = (paper >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
    out |= ((p * 15 + i + 8) / 16) << shift;
  }
  // The tint must not be the colour the reader keys out.
  return out == paper ? (paper ^ 0x010101) : out;
}

}  // namespace

TBox TTypesetter::CodeLineBox(const TFace& face, const std::string& text, int width) {
  const TFaceMetrics m = Painter.Metrics(face);
  const int w = std::max(1, width), h = std::max(1, GridAscent + GridDescent);
  TBox box;
  box.Style = GlyphStyle;
  box.Width = w;
  box.Ascent = GridAscent;
  // Measured without the leading the line adds, which the picture fills.
  box.Below = std::max(0, h - GridAscent - Settings.Leading);
  box.More().Key = "c|" + std::to_string(w) + "|" + text;
  box.More().Paint = [this, face, text, w, h, top = GridAscent - m.Ascent](int, int, int) {
    const std::uint32_t tint = Tint(Settings.TransparentColor, Settings.TextColor);
    std::vector<std::uint32_t> under(size_t(w) * size_t(h), tint);
    const int indent = std::min(w / 4, SpaceWidth);  // the text kept off the tint's edge
    return Opaque(Painter.Draw(face, text, Settings.TextColor, indent, top, std::move(under), w, h),
                  w, h, GridAscent);
  };
  return box;
}

}  // namespace typeset_detail
