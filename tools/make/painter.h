// Text measuring and drawing for the book compiler. Pictures of text are
// shaped (kerning, ligatures: tools/make/shaper.h); what the reader draws
// with its own fonts (spaces) is measured through the platform layer's fonts
// on a text surface, exactly as the reader measures its font items: a face
// is described by a style font (name, flags, points) and turned into a
// platform font by TSurface::MakeFontDescription.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <unordered_map>
#include <vector>

#include "gfx/text_surface.h"
#include "platform/api.h"
#include "tools/make/shaper.h"

// A face of the book's text. The name is a view: of a font name the
// document's settings hold, which outlive the typesetting, so that the
// faces copied into every word, box and cache cost no allocation.
struct TFace {
  std::string_view Name;
  std::int32_t Size = 12;  // points
  std::uint8_t Flags = 0;  // sfBold, sfItalic, sfUnderline (styles/styles.h)
  bool operator<(const TFace& o) const {
    return std::tie(Name, Size, Flags) < std::tie(o.Name, o.Size, o.Flags);
  }
  bool operator==(const TFace& o) const {
    return Size == o.Size && Flags == o.Flags && Name == o.Name;
  }
};

struct TFaceMetrics {
  int Ascent = 0;
  int Descent = 0;
  int Height() const { return Ascent + Descent; }
};

// One piece of text drawn into a picture: its face, colour (0xRRGGBB) and
// the x of its cell's left edge.
struct TTextPiece {
  TFace Face;
  std::string Text;  // code page 1252
  std::uint32_t Colour = 0;
  int X = 0;
  int Y =
      0;  // its cell's top below the picture's text top (a face of another ascent on one baseline)
};

class TTextPainter {
 public:
  TTextPainter();
  ~TTextPainter();
  TTextPainter(const TTextPainter&) = delete;
  TTextPainter& operator=(const TTextPainter&) = delete;

  TFaceMetrics Metrics(const TFace& face);
  // Width of the text shaped, as its picture is drawn.
  int Width(const TFace& face, const std::string& text);
  // Sum of the characters' advances, as the reader measures its font items.
  int ReaderWidth(const TFace& face, const std::string& text);
  TShaper& Shaper() { return Shapes; }
  // Rows of the text's ink above the baseline and below it.
  std::pair<int, int> Ink(const TFace& face, const std::string& text) {
    return Shapes.Ink(ShapeFaceOf(face), text);
  }

  // A picture of width x height (words 0x00RRGGBB, top row first) that
  // starts as `under` (same size) with the pieces drawn on it, each piece's
  // cell top at row `top`.
  std::vector<std::uint32_t> Draw(const std::vector<TTextPiece>& pieces, int top,
                                  std::vector<std::uint32_t> under, int width, int height);
  // The same for one piece, given by its parts (no piece is copied).
  std::vector<std::uint32_t> Draw(const TFace& face, const std::string& text, std::uint32_t colour,
                                  int x, int top, std::vector<std::uint32_t> under, int width,
                                  int height);

 private:
  void Select(const TFace& face);
  const TShapeFace& ShapeFaceOf(const TFace& face);
  std::uint32_t FaceNumber(const TFace& face);
  void DrawPiece(const TFace& face, const std::string& text, std::uint32_t colour, int x, int top,
                 std::vector<std::uint32_t>& pixels, int width, int height);

  std::unique_ptr<TSurface> Scratch;
  std::map<TFace, plat::HFONT> Fonts;
  plat::HGDIOBJ Original = nullptr;  // the scratch context's font before ours
  const TFace* Current = nullptr;
  std::map<TFace, TFaceMetrics> MetricsCache;
  // Widths by face number and text, packed into one string (Width): looked
  // up for every piece of every word on every pass, so hashed rather than
  // ordered by face name.
  std::unordered_map<std::string, int> Widths;
  std::string KeyScratch;
  std::vector<TFace> MeasuredFaces;  // numbered for the width keys
  std::uint32_t LastFace = 0;
  TShapeFace ShapeScratch;
  TShaper Shapes;
};
