#include "tools/make/painter.h"

#include <algorithm>
#include <cstring>

#include "styles/styles.h"

TTextPainter::TTextPainter() { EnsureScratch(256, 64); }

TTextPainter::~TTextPainter() {
  if (Scratch && Original) plat::SelectObject(Scratch->DC(), Original);
  for (auto& [face, font] : Fonts) plat::DeleteObject(font);
}

void TTextPainter::EnsureScratch(int width, int height) {
  if (Scratch && Scratch->Width() >= width && Scratch->Height() >= height) return;
  const int w = std::max(width, Scratch ? Scratch->Width() : 0);
  const int h = std::max(height, Scratch ? Scratch->Height() : 0);
  if (Scratch && Original) plat::SelectObject(Scratch->DC(), Original);
  Original = nullptr;
  Current = nullptr;
  Scratch = std::make_unique<TSurface>(w, h);
  plat::SetBkMode(Scratch->DC(), plat::TRANSPARENT);
}

void TTextPainter::Select(const TFace& face) {
  auto found = Fonts.find(face);
  if (found == Fonts.end()) {
    TStyleFont font;
    font.SetName(face.Name);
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

static TShapeFace ShapeFaceOf(const TFace& f) { return TShapeFace{f.Name, f.Size, f.Flags}; }

// The face's name, a 0 byte, its size and flags as raw bytes, then the
// text: distinct faces and texts give distinct keys (names hold no 0 byte).
static void WidthKey(std::string& key, const TFace& face, const std::string& text) {
  key.assign(face.Name);
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(&face.Size), sizeof face.Size);
  key.push_back(static_cast<char>(face.Flags));
  key.append(text);
}

int TTextPainter::Width(const TFace& face, const std::string& text) {
  if (text.empty()) return 0;
  WidthKey(KeyScratch, face, text);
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
  if (width <= 0 || height <= 0 || under.size() != size_t(width) * size_t(height)) return under;
  for (const TTextPiece& piece : pieces) {
    if (piece.Text.empty()) continue;
    const int baseline = top + Metrics(piece.Face).Ascent;
    Shapes.Draw(ShapeFaceOf(piece.Face), piece.Text, piece.Colour, piece.X, baseline, under.data(),
                width, height);
  }
  return under;
}
