// TSurface: the text surface, plus the plain-font helper and the triangle
// fill of the hit map.
#include "gfx/text_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/pixel_loops.h"
#include "gfx/underlay.h"

namespace {

// A point size as a (negative) character height at 96 pixels per inch,
// truncated toward zero. Book sizes are outside input: the product is formed
// in 64 bits and the result held to a height the font engine can make.
std::int32_t PointsToHeight(std::int64_t points) {
  constexpr std::int64_t MaxPixels = 4096;
  const std::int64_t height = -(points * 96) / 72;
  return static_cast<std::int32_t>(std::clamp(height, -MaxPixels, MaxPixels));
}

void CopyFaceName(plat::FontDescription& fd, const std::string& face) {
  // The field holds 31 characters and the terminating zero; longer names
  // are cut.
  const std::size_t n = std::min(face.size(), sizeof fd.faceName - 1);
  std::memcpy(fd.faceName, face.data(), n);
  fd.faceName[n] = '\0';
}

}  // namespace

TSurface::TSurface(int width, int height) : View(std::make_unique<TXif>(width, height, true)) {
  plat::SetBkMode(DC(), plat::TRANSPARENT);
}

TSurface::~TSurface() {
  ReleaseFont();
  for (const TMadeFont& made : MadeFonts) plat::DeleteObject(made.Font);
}

namespace {

bool SameDescription(const plat::FontDescription& a, const plat::FontDescription& b) {
  return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
         a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
         a.underline == b.underline && a.strikeOut == b.strikeOut && a.charSet == b.charSet &&
         a.outPrecision == b.outPrecision && a.clipPrecision == b.clipPrecision &&
         a.quality == b.quality && a.pitchAndFamily == b.pitchAndFamily &&
         std::strncmp(a.faceName, b.faceName, sizeof a.faceName) == 0;
}

}  // namespace

plat::HFONT TSurface::FontFor(const plat::FontDescription& fd) {
  for (const TMadeFont& made : MadeFonts)
    if (SameDescription(made.Description, fd)) return made.Font;
  plat::HFONT font = plat::CreateFontIndirectA(&fd);
  if (font) MadeFonts.push_back({fd, font});
  return font;
}

void TSurface::SelectStyle(int index, const TStyleTable& styles) {
  if (index == StyleIndex && &styles == StyleTable) return;
  const TStyle* style = styles.Get(index);
  if (!style || style->Kind != skSpace) return;
  ReleaseFont();
  StyleIndex = index;
  StyleTable = &styles;
  StyleAscent = -1;
  const TStyleFont none;
  const TStyleFont& font = style->Font ? *style->Font : none;
  plat::SetTextColor(DC(), font.Color);
  Font = FontFor(MakeFontDescription(font));
  OldFont = plat::SelectObject(DC(), Font);
}

void TSurface::ReleaseFont() {
  if (Font) plat::SelectObject(DC(), OldFont);
  Font = nullptr;
  OldFont = nullptr;
  StyleIndex = -1;
  StyleTable = nullptr;
  StyleAscent = -1;
}

plat::FontDescription TSurface::MakeFontDescription(const TStyleFont& font) {
  plat::FontDescription fd{};
  fd.height = PointsToHeight(font.Size);
  fd.weight = (font.Flags & sfBold) ? 700 : 400;
  fd.italic = (font.Flags & sfItalic) ? 1 : 0;
  fd.underline = (font.Flags & sfUnderline) ? 1 : 0;
  fd.strikeOut = (font.Flags & sfStrikeOut) ? 1 : 0;
  fd.charSet = 1;
  CopyFaceName(fd, font.Name);
  return fd;
}

plat::Size TSurface::TextExtent(const std::string& text) {
  plat::Size size{};
  plat::GetTextExtentPoint32A(DC(), text.data(), static_cast<int>(text.size()), &size);
  return size;
}

int TSurface::Ascent() {
  if (StyleIndex >= 0 && StyleAscent >= 0) return StyleAscent;
  plat::TextMetrics tm{};
  plat::GetTextMetricsA(DC(), &tm);
  if (StyleIndex >= 0 && tm.ascent >= 0) StyleAscent = tm.ascent;
  return tm.ascent;
}

void TSurface::SettleUnderText(int x, int y, const char* text, int length,
                               const std::int32_t* advances) {
  if (!View->Underlay) return;
  plat::Rect box;
  if (plat::TextInkBox(DC(), x, y, text, length, advances, &box))
    View->Underlay->Settle(box);
  else
    View->Settle();  // no box to go by: everything
}

void TSurface::TextOut(const std::string& text, int x, int y) {
  if (text.empty()) return;
  SettleUnderText(x, y, text.data(), static_cast<int>(text.size()), nullptr);
  plat::TextOutA(DC(), x, y, text.data(), static_cast<int>(text.size()));
}

void TSurface::TextOutLines(const std::string& text, int x, int y) {
  std::string rest;
  rest.reserve(text.size() + 1);
  for (char c : text)
    if (c != '\n') rest += c;
  rest += '\r';
  std::size_t pos = 0;
  while (pos < rest.size()) {
    const std::size_t end = rest.find('\r', pos);
    std::string line = rest.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) line.push_back(' ');  // an empty line is as high as a space
    TextOut(line, x, y);
    y += TextHeight(line);
  }
}

void SetSimpleFont(plat::HDC dc, plat::HFONT& slot, const std::string& face, int points) {
  if (slot) {
    plat::HGDIOBJ ours = plat::SelectObject(dc, slot);
    plat::DeleteObject(ours);
  }
  if (points == 0) {
    // The context has its first font back. Emptying the slot keeps a later
    // call from selecting that font "back" and deleting it as if it were ours.
    slot = nullptr;
    return;
  }
  plat::FontDescription fd{};
  fd.height = PointsToHeight(points);
  fd.weight = 400;
  fd.charSet = 1;
  CopyFaceName(fd, face);
  plat::HFONT font = plat::CreateFontIndirectA(&fd);
  slot = plat::SelectObject(dc, font);
  plat::SetBkMode(dc, plat::TRANSPARENT);
}

void FillTriangle(tview& view, int apexX, int apexY, int leftX, int rightX, int baseY,
                  std::uint32_t value) {
  if (baseY <= apexY) return;  // no height: nothing to fill (and no division by 0)
  const double rows = static_cast<double>(baseY) - apexY;
  const double stepLeft = (static_cast<double>(leftX) - apexX) / rows;
  const double stepRight = (static_cast<double>(rightX) - apexX) / rows;
  double left = apexX;
  double right = apexX;
  const int lastRow = std::min(baseY, view.Height - 1);
  for (int y = apexY; y <= lastRow; ++y, left += stepLeft, right += stepRight) {
    if (y < 0) continue;
    // nearbyint under the default rounding mode: ties go to the even integer.
    const std::int64_t x = static_cast<std::int64_t>(std::nearbyint(left));
    const std::int64_t n = static_cast<std::int64_t>(std::nearbyint(right - left));
    const std::int64_t from = std::max<std::int64_t>(x, 0);
    const std::int64_t to = std::min<std::int64_t>(x + n, view.Width);
    if (to <= from) continue;
    FillPixels(value, view.PixelAddress(static_cast<int>(from), y), static_cast<int>(to - from));
    if (view.Underlay)
      view.Underlay->Overwritten({static_cast<int>(from), y, static_cast<int>(to), y + 1});
  }
}
