#include "tools/make/painter.h"

#include <algorithm>
#include <cstring>

#include "styles/styles.h"

// The scratch surface is only a context to select fonts into for their
// metrics and the reader's widths; nothing is drawn into it (Draw draws
// into the caller's pixels), so one pixel is room enough.
TTextPainter::TTextPainter() : Scratch(std::make_unique<TSurface>(1, 1)) {
  plat::SetBkMode(Scratch->DC(), plat::TRANSPARENT);
}

TTextPainter::~TTextPainter() {
  if (Scratch && Original) plat::SelectObject(Scratch->DC(), Original);
  for (auto& [face, font] : Fonts) plat::DeleteObject(font);
}

void TTextPainter::Select(const TFace& face) {
  auto found = Fonts.find(face);
  if (found == Fonts.end()) {
    TStyleFont font;
    font.SetName(std::string(face.Name));
    font.Size = face.Size;
    font.Flags = face.Flags;
    const plat::FontDescription fd = TSurface::MakeFontDescription(font);
    found = Fonts.emplace(face, plat::CreateFontIndirectA(&fd)).first;
  }
  if (Current == &found->first) return;
  plat::HGDIOBJ before = plat::SelectObject(Scratch->DC(), found->second);
  if (!Original) Original = before;
  Current = &found->first;
}

TFaceMetrics TTextPainter::Metrics(const TFace& face) {
  auto found = MetricsCache.find(face);
  if (found != MetricsCache.end()) return found->second;
  Select(face);
  plat::TextMetrics tm;
  plat::GetTextMetricsA(Scratch->DC(), &tm);
  const TFaceMetrics m{tm.ascent, tm.descent};
  MetricsCache.emplace(face, m);
  return m;
}

// Filled in place: a face's name is longer than a string keeps without
// allocating, and this runs for every width not measured before.
const TShapeFace& TTextPainter::ShapeFaceOf(const TFace& f) {
  ShapeScratch.Name.assign(f.Name);
  ShapeScratch.Size = f.Size;
  // Strike-out is drawn over the shaped glyphs (DrawPiece), not a face.
  ShapeScratch.Flags = f.Flags & static_cast<std::uint8_t>(~sfStrikeOut);
  return ShapeScratch;
}

// The face's number among those measured (a book sets type in a handful
// of faces), the face asked last tried first.
std::uint32_t TTextPainter::FaceNumber(const TFace& face) {
  if (LastFace < MeasuredFaces.size() && MeasuredFaces[LastFace] == face) return LastFace;
  const auto found = std::find(MeasuredFaces.begin(), MeasuredFaces.end(), face);
  LastFace = static_cast<std::uint32_t>(found - MeasuredFaces.begin());
  if (found == MeasuredFaces.end()) MeasuredFaces.push_back(face);
  return LastFace;
}

int TTextPainter::Width(const TFace& face, const std::string& text) {
  if (text.empty()) return 0;
  // The face's number as four raw bytes, then the text: distinct faces and
  // texts give distinct keys, and the key of a short word fits in the
  // string itself (no allocation for the map's copy).
  const std::uint32_t number = FaceNumber(face);
  KeyScratch.assign(reinterpret_cast<const char*>(&number), sizeof number);
  KeyScratch.append(text);
  if (auto found = Widths.find(KeyScratch); found != Widths.end()) return found->second;
  const int w = Shapes.Width(ShapeFaceOf(face), text);
  Widths.emplace(KeyScratch, w);
  return w;
}

int TTextPainter::ReaderWidth(const TFace& face, const std::string& text) {
  if (text.empty()) return 0;
  Select(face);
  plat::Size size;
  plat::GetTextExtentPoint32A(Scratch->DC(), text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

std::vector<std::uint32_t> TTextPainter::Draw(const std::vector<TTextPiece>& pieces, int top,
                                              std::vector<std::uint32_t> under, int width,
                                              int height) {
  for (const TTextPiece& piece : pieces)
    DrawPiece(piece.Face, piece.Text, piece.Colour, piece.X, top + piece.Y, under, width, height);
  return under;
}

std::vector<std::uint32_t> TTextPainter::Draw(const TFace& face, const std::string& text,
                                              std::uint32_t colour, int x, int top,
                                              std::vector<std::uint32_t> under, int width,
                                              int height) {
  DrawPiece(face, text, colour, x, top, under, width, height);
  return under;
}

void TTextPainter::DrawPiece(const TFace& face, const std::string& text, std::uint32_t colour,
                             int x, int top, std::vector<std::uint32_t>& pixels, int width,
                             int height) {
  if (text.empty() || width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height))
    return;
  const int baseline = top + Metrics(face).Ascent;
  Shapes.Draw(ShapeFaceOf(face), text, colour, x, baseline, pixels.data(), width, height);
  if (face.Flags & sfStrikeOut) {
    // A band through the middle of the lower-case letters, as thick as the
    // face's size asks (one pixel at body sizes).
    const int thick = std::max(1, (face.Size * 96 / 72 + 8) / 16);
    const int top = baseline - Metrics(face).Ascent * 3 / 10 - thick / 2;
    const int right = std::min(width, x + Width(face, text));
    for (int y = std::max(0, top); y < std::min(height, top + thick); ++y)
      for (int px = std::max(0, x); px < right; ++px)
        pixels[size_t(y) * size_t(width) + size_t(px)] = colour;
  }
}
