// Words set as a good layout program sets them: shaped by HarfBuzz with the
// face's kerning and standard ligatures, from the font file and at the size
// the platform layer chooses for the face, and drawn with the platform
// layer's own glyph pictures (so a word picture matches the reader's own
// text in weight and size). Only the compiler uses this; the reader never
// shapes, it draws the pictures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A face as the style records describe one (family, points, style flags).
struct TShapeFace {
  std::string Name;
  std::int32_t Size = 12;
  std::uint8_t Flags = 0;  // 1 bold, 2 italic
  bool operator<(const TShapeFace& o) const {
    return std::tie(Name, Size, Flags) < std::tie(o.Name, o.Size, o.Flags);
  }
};

// One glyph of a shaped run: its number in the face and where its pen lands.
struct TShapedGlyph {
  std::uint32_t Glyph = 0;
  int X = 0;              // pen position, whole pixels from the run's start
  int OffsetX = 0;        // the shaper's own nudge of the glyph
  int OffsetY = 0;        // and upwards (marks)
  std::uint8_t Face = 0;  // 0 the run's face, k its k-th fallback
};

struct TShapedRun {
  std::vector<TShapedGlyph> Glyphs;
  int Width = 0;  // the sum of the rounded advances
  // Families drawing the characters the run's face lacks (same size and
  // style), in order of first use.
  std::vector<std::string> Fallbacks;
};

class TShapeMemo;
namespace plat {
class SizedFace;
}
struct hb_buffer_t;
struct hb_font_t;
struct TTextRun;

class TShaper {
 public:
  TShaper();
  ~TShaper();
  TShaper(const TShaper&) = delete;
  TShaper& operator=(const TShaper&) = delete;

  // Shapes UTF-8 text (valid, no line breaks) in runs of one face and
  // script each (tools/make/text_runs.h), characters the face lacks from
  // the fallback face fontconfig names; `features` false sets it glyph by
  // glyph (no kerning, no ligatures), as the unshaped text was.
  TShapedRun Shape(const TShapeFace& face, const std::string& text, bool features = true);
  int Width(const TShapeFace& face, const std::string& text) {
    return Shaped(face, text, true).Width;
  }

  // Draws the run into pixels (0x00RRGGBB, rows top first, width x height),
  // pen starting at x on the baseline row, mixing colour (0xRRGGBB) by the
  // glyphs' coverage.
  void Draw(const TShapeFace& face, const std::string& text, std::uint32_t colour, int x,
            int baseline, std::uint32_t* pixels, int width, int height);

  // Rows of ink the run's glyphs reach above the baseline and below it (the
  // most of any glyph, marks' nudges counted).
  std::pair<int, int> Ink(const TShapeFace& face, const std::string& text);

  // Runs shaped for earlier books (tools/make/shape_memo.h), asked before
  // shaping and given every run shaped; null (the default) for none. The
  // memo outlives the shaper.
  void UseMemo(TShapeMemo* memo) { Memo = memo; }
  // The language of the text (a tag such as "pl" or "ja-JP"): HarfBuzz's
  // language system, and the language fontconfig orders fallbacks for.
  void SetLanguage(const std::string& tag);

  // The family that draws cp in this face: the face's own name when it has
  // the character, else the fallback chosen for it; null when no installed
  // face has it. A character of no script of its own (punctuation) stays
  // in `previous`, the family of the character before, when that has it.
  const std::string* FamilyFor(const TShapeFace& face, char32_t cp,
                               const std::string* previous = nullptr);

 private:
  struct TFont;
  TFont* FontFor(const TShapeFace& face);
  bool Has(const TShapeFace& face, char32_t cp);
  // The platform's faces of a run's slots: [0] the face, [k] its k-th fallback.
  std::vector<plat::SizedFace*> SlotFaces(const TShapeFace& face, const TShapedRun& run);
  // The run as shaped the first time, kept for the life of the shaper (or
  // in the memo); the reference holds until the next call.
  const TShapedRun& Shaped(const TShapeFace& face, const std::string& text, bool features);
  long ShapeRun(hb_font_t* hb, const std::string& text, const TTextRun& r, bool features,
                std::uint8_t slot, long pen, TShapedRun& out);

  std::map<TShapeFace, std::unique_ptr<TFont>> Fonts;
  // Shaped runs by face and text; [0] without features, [1] with.
  std::map<TShapeFace, std::map<std::string, TShapedRun>> Runs[2];
  TShapeMemo* Memo = nullptr;
  std::string Language = "en";   // HarfBuzz's tag
  std::string FallbackLanguage;  // fontconfig's ("" for English)
  std::string PreferredCjk;      // the CJK family of the language, if it is one
  // FamilyFor's answers by face (name and style) and character; an empty
  // name for none.
  std::map<std::pair<std::string, std::uint8_t>, std::map<char32_t, std::string>> Families;
  hb_buffer_t* Buffer = nullptr;  // made by the first run shaped
};
