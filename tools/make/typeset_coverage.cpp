// Every character of the text must have a face that draws it: the face the
// book sets it in, else a fallback (tools/make/shaper.h). A character no
// installed face has is an error, never a box or a blank in the book; the
// fallbacks used, and for how many characters, go into the summary.
#include <algorithm>
#include <cstdio>

#include "tools/common/cp1252.h"
#include "tools/make/text_runs.h"
#include "tools/make/typesetter.h"

namespace typeset_detail {

namespace {

// The Debian package to install for a character's script.
const char* PackageFor(hb_script_t script, char32_t cp) {
  switch (script) {
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO: return "fonts-noto-cjk";
    default: break;
  }
  // Pictographs: colour emoji are bitmaps, which word pictures cannot
  // take at the text's size; an outline emoji face can serve.
  if (cp >= 0x1F000 || (cp >= 0x2600 && cp <= 0x27BF)) return "fonts-symbola";
  return "fonts-noto-core";
}

}  // namespace

void TTypesetter::CheckText(const TFace& face, const std::string& text, const TSourcePos& pos,
                            std::map<std::string, int>& fallbacks) {
  TShapeFace shape{std::string(face.Name), face.Size, face.Flags};
  const std::string* previous = nullptr;  // the family of the character before
  for (size_t at = 0; at < text.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(text, at, cp)) break;  // the source's reader refused broken UTF-8
    // Spaces, controls, soft hyphens, marks and joiners go with their
    // neighbours and are drawn by the face of those.
    if (cp <= 0x20 || cp == 0xAD || cp == 0xA0 || ClingsToPrevious(cp)) continue;
    const std::string* family = Painter.Shaper().FamilyFor(shape, cp, previous);
    if (!family) {
      const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
      char tag[5] = {};
      hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      Fail(pos, std::string("the text holds ") + name + " (script " + tag +
                    "), which no installed font has; the Debian package " + PackageFor(script, cp) +
                    " has fonts for it");
    }
    if (*family != shape.Name) ++fallbacks[*family];
    previous = family;
  }
}

void TTypesetter::CheckCoverage() {
  std::map<std::string, int> fallbacks;
  for (const TBlock& b : Doc.Blocks) {
    const bool heading = b.What == TBlock::Kind::Heading;
    for (const TSpan& s : b.Spans) {
      if (s.What != TSpan::Kind::Text) continue;
      TFace face = heading ? HeadingFace(b.Level) : SpanFace(s);
      if (heading) face.Flags |= s.Flags;
      CheckText(face, s.Text, s.Pos, fallbacks);
    }
    if (!b.Marker.empty()) CheckText(Body, b.Marker, b.Pos, fallbacks);
    for (size_t k = 0; k < b.CodeLines.size(); ++k)
      CheckText(CodeFace(), b.CodeLines[k],
                TSourcePos{b.Pos.File, b.Pos.Line + 1 + static_cast<int>(k)}, fallbacks);
  }
  Summary.Fallbacks.assign(fallbacks.begin(), fallbacks.end());
  std::stable_sort(Summary.Fallbacks.begin(), Summary.Fallbacks.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
}

}  // namespace typeset_detail
