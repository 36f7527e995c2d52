#include "tools/make/bookparts.h"

#include <stdexcept>

#include "styles/styles.h"

// ---- Background ----------------------------------------------------------------

TPageBackground::TPageBackground(const TPageGeometry& geometry, const TRgbaPicture* tile)
    : Geometry(geometry) {
  if (!tile || tile->Width <= 0 || tile->Height <= 0) return;
  TileW = tile->Width;
  TileH = tile->Height;
  Tile = Composite(*tile, std::vector<std::uint32_t>(tile->Pixels.size(), 0x00FFFFFFu));
}

// x and y must not be negative, since % would then give a negative index; Crop skips such pixels
// first.
std::uint32_t TPageBackground::TileAt(int x, int y) const {
  if (Tile.empty()) return 0x00FFFFFFu;
  return Tile[size_t(y % TileH) * size_t(TileW) + size_t(x % TileW)];
}

std::vector<std::uint32_t> TPageBackground::Crop(int page, int x, int y, int w, int h) const {
  std::vector<std::uint32_t> out(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0), 0x00FFFFFFu);
  const int viewW = Geometry.ViewWidth(page);
  const bool spread = Geometry.InSpread(page);
  const int half = Geometry.BookWidth / 2;
  for (int row = 0; row < h; ++row) {
    const int vy = y + row;
    if (vy < 0 || vy >= Geometry.BookHeight) continue;
    std::uint32_t* line = out.data() + size_t(row) * size_t(w);
    for (int col = 0; col < w; ++col) {
      int vx = x + col;
      if (vx < 0 || vx >= viewW) continue;
      // The right half of a spread shows the left half mirrored; a last odd
      // column keeps its own tile pixel.
      if (spread && vx >= half && vx < 2 * half) vx = half - 1 - (vx - half);
      line[col] = TileAt(vx, vy);
    }
  }
  return out;
}

std::vector<std::uint32_t> Composite(const TRgbaPicture& over, std::vector<std::uint32_t> under) {
  // Pictures of different pixel counts are not blended; the lower one comes back unchanged.
  if (under.size() != over.Pixels.size()) return under;
  for (size_t i = 0; i < under.size(); ++i) {
    const std::uint32_t p = over.Pixels[i];
    const std::uint32_t a = p >> 24;
    if (a == 255) {
      under[i] = p & 0x00FFFFFFu;
    } else if (a != 0) {
      const std::uint32_t u = under[i];
      std::uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t s = (p >> shift) & 0xFF, t = (u >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: s = 255 over t = 0 at a = 128 gives (32640 +
        // 127) / 255 = 128.
        mixed |= ((s * a + t * (255 - a) + 127) / 255) << shift;
      }
      under[i] = mixed;
    }
  }
  return under;
}

// ---- Pictures ------------------------------------------------------------------

std::uint16_t TPictureList::Add(ImageSpec picture, const std::string& key) {
  if (!key.empty()) {
    const auto found = ByKey.find(key);
    if (found != ByKey.end()) return found->second;
  }
  // Reserve may throw, so the key is recorded only once the picture has its place.
  const std::uint16_t number = Reserve();
  Pictures[number] = std::move(picture);
  if (!key.empty()) ByKey.emplace(key, number);
  return number;
}

std::uint16_t TPictureList::Reserve() {
  if (Pictures.size() >= 65536)
    throw std::length_error(
        "the book needs more than 65,536 pictures, which page items cannot address");
  Pictures.emplace_back();
  return static_cast<std::uint16_t>(Pictures.size() - 1);
}

void TPictureList::Set(std::uint16_t number, ImageSpec picture) {
  // at() throws std::out_of_range for a number that was never reserved.
  Pictures.at(number) = std::move(picture);
}

// ---- Styles --------------------------------------------------------------------

namespace {

// Builds the loader's form of a record, so that Add can compare two records with SameStyle itself.
TStyle AsStyle(const StyleSpec& s) {
  TStyle t(s.Kind);
  t.Font->Name = s.FontName;
  t.Font->Flags = s.Flags;
  t.Font->Size = s.Size;
  t.Font->Color = s.Color;
  t.Font->NameSum = s.NameSum;  // as it will be stored, and read back
  t.Link = s.Link;
  return t;
}

}  // namespace

TStyleList::TStyleList() : Specs(PresetStyles()) {}

std::uint16_t TStyleList::Add(StyleSpec spec) {
  // A record the loader would match with an earlier one is not appended
  // there, shifting every later style number. Make it differ in a field that
  // does not show: the size of a picture style's (unused) font, or the
  // lowest bit of a character style's red.
  for (;;) {
    const TStyle candidate = AsStyle(spec);
    bool clash = false;
    for (const StyleSpec& earlier : Specs)
      if (SameStyle(AsStyle(earlier), candidate)) {
        clash = true;
        break;
      }
    if (!clash) break;
    if (spec.Kind == skSpace)
      spec.Color ^= 1;
    else
      ++spec.Size;
  }
  if (Specs.size() >= 65536) throw std::length_error("the book needs more than 65,536 styles");
  Specs.push_back(std::move(spec));
  return static_cast<std::uint16_t>(Specs.size() - 1);
}

std::uint16_t TStyleList::TextStyle(const std::string& face, std::int32_t points,
                                    std::uint8_t flags, std::uint32_t colourRgb) {
  // Swaps red and blue: 0x112233 becomes 0x332211.
  const std::uint32_t colorref =
      ((colourRgb >> 16) & 0xFF) | (colourRgb & 0xFF00) | ((colourRgb & 0xFF) << 16);
  StyleSpec spec = StyleSpec::TextStyle(face, points, flags, colorref, skSpace);
  const bool first = !HaveBody;
  if (first) {
    // Body keeps the style as requested, before Add may alter its colour, so SpaceStyle compares
    // against the request.
    Body = spec;
    HaveBody = true;
  }
  const std::uint16_t number = Add(std::move(spec));
  if (first) BodyNumber = number;
  return number;
}

std::uint16_t TStyleList::SpaceStyle(const std::string& face, std::int32_t points,
                                     std::uint32_t colourRgb, const std::string& link) {
  if (HaveBody && link.empty() && face == Body.FontName && points == Body.Size) return BodyNumber;
  const auto key = std::make_pair(points, link);
  const auto found = Spaces.find(key);
  if (found != Spaces.end()) return found->second;
  const std::uint32_t colorref =
      ((colourRgb >> 16) & 0xFF) | (colourRgb & 0xFF00) | ((colourRgb & 0xFF) << 16);
  StyleSpec spec = StyleSpec::TextStyle(face, points, 0, colorref, skSpace);
  spec.Link = link;
  const std::uint16_t number = Add(std::move(spec));
  Spaces.emplace(key, number);
  return number;
}

std::uint16_t TStyleList::LinkStyle(const std::string& link, std::uint8_t kind) {
  const auto key = std::make_pair(link, kind);
  const auto found = Links.find(key);
  if (found != Links.end()) return found->second;
  const std::uint16_t number = Add(StyleSpec::LinkedPicture(link, kind));
  Links.emplace(key, number);
  return number;
}
