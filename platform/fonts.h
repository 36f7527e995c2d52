// The platform's fonts as tools that draw text themselves see them: the
// code page 1252 mapping characters reach the platform in, and the faces
// the platform renders with at a pixel size (the book compiler shapes and
// draws words with the very glyphs the reader draws). Part of the platform
// interface, beside api.h; nothing here includes a system header.
//
// Hinting: every glyph is loaded once with light hinting (vertical only, so
// shapes keep their horizontal proportions), its advance rounded once to whole
// pixels, and the result kept. Measuring and drawing read the same cached
// glyph, so a run is always as wide as its measurement and draws the same
// pixels every time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"

struct FT_FaceRec_;

namespace plat {

// ---- Code page 1252 ---------------------------------------------------------
// 0x00-0x7F and 0xA0-0xFF are the code points of the same number; 0x80-0x9F
// hold the typographic extras (euro, quotes, dashes...). The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control code
// point of the same number, so every byte has exactly one image.
char32_t Cp1252ToUnicode(std::uint8_t byte);

// The same mapping over a run of bytes, encoded as UTF-8 (for font family names).
std::string Cp1252ToUtf8(const char* text, std::size_t length);

// ---- Faces --------------------------------------------------------------------
struct Glyph {
  int advance = 0;  // whole pixels from this pen position to the next
  int left = 0;     // columns from the pen position to the coverage's first column
  int top = 0;      // rows from the coverage's top row down to the baseline
  int width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;  // rows × width, top row first, 0..255
};

// Vertical measures in pixels. Lines are given by their first row relative to
// the baseline (positive = below) and their thickness in rows.
struct FontMetrics {
  int ascent = 0, descent = 0;
  int underlineTop = 1, underlineThickness = 1;
  int strikeTop = -4, strikeThickness = 1;
};

class SizedFace {
 public:
  SizedFace(FT_FaceRec_* face, std::string file, int index, int em, bool embolden, bool oblique);
  ~SizedFace();
  SizedFace(const SizedFace&) = delete;
  SizedFace& operator=(const SizedFace&) = delete;

  const FontMetrics& Metrics() const { return metrics_; }
  // The glyph of one code page 1252 character, loaded on first use.
  const Glyph& GlyphOf(std::uint8_t c) {
    std::unique_ptr<Glyph>& g = glyphs_[c];
    if (!g) g = Load(c);
    return *g;
  }
  int Advance(std::uint8_t c) { return GlyphOf(c).advance; }
  // A glyph by its number in the face (a shaper's output: ligatures and
  // other glyphs no character maps to), rendered as GlyphOf renders.
  const Glyph& GlyphAt(std::uint32_t index);
  const std::string& File() const { return file_; }
  int FaceIndex() const { return index_; }
  int Em() const { return em_; }

 private:
  std::unique_ptr<Glyph> Load(std::uint8_t c);
  std::unique_ptr<Glyph> LoadIndex(std::uint32_t index);

  FT_FaceRec_* face_;
  std::string file_;
  int index_;
  int em_;
  bool embolden_, oblique_;
  FontMetrics metrics_;
  std::array<std::unique_ptr<Glyph>, 256> glyphs_;
  std::map<std::uint32_t, std::unique_ptr<Glyph>> byIndex_;
};

// The face a font description asks for, at its size; shared by every font made
// from an equal request and alive until the process ends. Null when no font
// file could be found or opened.
//
// Height: below 0, an em of -height pixels; above 0, a cell (ascent + descent)
// of about height pixels, the em scaled from the face's cell; 0, a cell of 16
// pixels. The em is kept between 1 and 1024 pixels. Weight 600 and above asks
// for the bold face, below it for the regular one. Characters are always read
// as code page 1252, whatever the character set; width, escapement,
// orientation, precision, quality and pitch are not used.
SizedFace* FaceFor(const FontDescription& fd);
// Drops the answers FaceFor gave so far (the faces stay, fonts made keep
// theirs), so that the next requests see carried fonts added since.
void ForgetFontRequests();

// A face for a character that the face asked for lacks, chosen as a
// desktop's text stack chooses one (the book compiler's fallback faces; the
// reader never asks, it draws the compiler's pictures): the family (UTF-8)
// of the first scalable, uncoloured installed face in fontconfig's order
// for (families, in order of preference; bold, italic; language) that maps
// `cp`; empty when none does or fontconfig is missing. The order is worked
// out once per request and kept for the process, so each character costs a
// walk of the faces' character sets only.
std::string FallbackFamily(char32_t cp, const std::vector<std::string>& families, bool bold,
                           bool italic, const std::string& language);

}  // namespace plat
