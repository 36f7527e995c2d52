// Lists take the room their markers need: each level of a list is
// NestIndent pixels in, or more when its widest marker ("120.", a task
// box) and the gap after it need more, measured in the body face.
#include "tools/make/typesetter.h"

#include <algorithm>

namespace typeset_detail {

namespace {

constexpr int MarkerGap = 7;  // between a marker and its item's text

}  // namespace

int TTypesetter::MarkerRoom(const std::string& markers) {
  int widest = 0;
  for (size_t at = 0; at <= markers.size();) {
    const size_t end = std::min(markers.find('\n', at), markers.size());
    widest = std::max(widest, Painter.Width(Body, markers.substr(at, end - at)));
    at = end + 1;
  }
  return std::max(NestIndent, widest + MarkerGap);
}

int TTypesetter::ListRoom(const TBlock& b, size_t lists) {
  int extra = 0;
  for (size_t k = 0; k < lists && k < b.ListMarkers.size(); ++k)
    extra += MarkerRoom(b.ListMarkers[k]) - NestIndent;
  return extra;
}

int TTypesetter::IndentOf(const TBlock& b) { return b.Indent + ListRoom(b, b.ListMarkers.size()); }

int TTypesetter::HangOf(const TBlock& b) {
  return b.ListMarkers.empty() ? NestIndent : MarkerRoom(b.ListMarkers.back());
}

TOutLine TTypesetter::BlockLine(const TBlock& b, std::uint8_t align) {
  TOutLine line;
  line.Pos = b.Pos;
  line.Align = align;
  line.LeftIndent = IndentOf(b);
  line.RightIndent = b.RightIndent;
  return line;
}

// A list item's marker, hung into the room left of the item's text, its
// right edge MarkerGap before the text.
TBox TTypesetter::MarkerBox(const std::string& marker, int room) {
  const TFaceMetrics m = BodyMetrics;
  const int w = std::max(room, Painter.Width(Body, marker) + MarkerGap),
            h = std::max(1, m.Height());
  TBox box;
  box.Style = GlyphStyle;
  box.Width = w;
  box.Ascent = m.Ascent;
  box.Below = h - m.Ascent;
  box.More().Key = "m|" + std::to_string(w) + "|" + marker;
  box.More().Paint = [this, marker, w, h, m](int, int, int) {
    const int x = w - MarkerGap - Painter.Width(Body, marker);
    std::vector<std::uint32_t> under(size_t(w) * size_t(h), Settings.TransparentColor);
    return Opaque(Painter.Draw(Body, marker, Settings.TextColor, x, 0, std::move(under), w, h), w,
                  h, m.Ascent);
  };
  return box;
}

}  // namespace typeset_detail
