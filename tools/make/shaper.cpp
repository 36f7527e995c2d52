#include "tools/make/shaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>

#include "gfx/text_surface.h"
#include "platform/common/font_face.h"
#include "platform/common/font_match.h"
#include "styles/styles.h"
#include "tools/common/cp1252.h"

struct TShaper::TBitmap {
  int Left = 0, Top = 0, Width = 0, Rows = 0;
  std::vector<std::uint8_t> Coverage;
};

struct TShaper::TFont {
  FT_Face Face = nullptr;
  hb_font_t* Hb = nullptr;
  bool Embolden = false, Oblique = false;
  std::map<std::uint32_t, TBitmap> Bitmaps;
  ~TFont() {
    if (Hb) hb_font_destroy(Hb);
    if (Face) FT_Done_Face(Face);
  }
};

TShaper::TShaper() {
  if (FT_Init_FreeType(&Library) != 0) Library = nullptr;
}

TShaper::~TShaper() {
  Fonts.clear();
  if (Library) FT_Done_FreeType(Library);
}

// The file and pixel size the platform layer would use for this face, so
// that the pictures have the size and weight of the reader's own text.
TShaper::TFont* TShaper::FontFor(const TShapeFace& face) {
  auto found = Fonts.find(face);
  if (found != Fonts.end()) return found->second.get();
  auto font = std::make_unique<TFont>();
  TStyleFont style;
  style.SetName(face.Name);
  style.Size = face.Size;
  style.Flags = face.Flags;
  const plat::FontDescription fd = TSurface::MakeFontDescription(style);
  plat::detail::SizedFace* sized = plat::detail::FaceFor(fd);
  const plat::detail::FontFileChoice& choice =
      plat::detail::MatchFontFile(face.Name, (face.Flags & 1) != 0, (face.Flags & 2) != 0);
  if (Library && sized && !choice.file.empty() &&
      FT_New_Face(Library, choice.file.c_str(), choice.index, &font->Face) == 0 &&
      FT_Set_Pixel_Sizes(font->Face, 0, static_cast<FT_UInt>(sized->Em())) == 0) {
    font->Embolden = choice.embolden;
    font->Oblique = choice.oblique;
    font->Hb = hb_ft_font_create_referenced(font->Face);
    hb_ft_font_set_load_flags(font->Hb, FT_LOAD_TARGET_LIGHT);
  } else if (font->Face) {
    FT_Done_Face(font->Face);
    font->Face = nullptr;
  }
  return Fonts.emplace(face, std::move(font)).first->second.get();
}

TShapedRun TShaper::Shape(const TShapeFace& face, const std::string& text, bool features) {
  const auto key = std::make_tuple(face, text, features);
  if (auto found = Runs.find(key); found != Runs.end()) return found->second;
  TShapedRun run;
  TFont* font = FontFor(face);
  if (font->Hb && !text.empty()) {
    std::string utf8;
    for (char c : text) AppendUtf8(Cp1252ToCodePoint(static_cast<unsigned char>(c)), utf8);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    const hb_feature_t plain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                  {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                  {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    hb_shape(font->Hb, buffer, features ? nullptr : plain, features ? 0 : 3);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    int pen = 0;
    for (unsigned i = 0; i < count; ++i) {
      run.Glyphs.push_back({info[i].codepoint, pen, static_cast<int>(std::lround(pos[i].x_offset / 64.0))});
      pen += static_cast<int>(std::lround(pos[i].x_advance / 64.0));
    }
    run.Width = pen;
    hb_buffer_destroy(buffer);
  }
  Runs.emplace(key, run);
  return run;
}

const TShaper::TBitmap& TShaper::GlyphBitmap(TFont& font, std::uint32_t glyph) {
  auto found = font.Bitmaps.find(glyph);
  if (found != font.Bitmaps.end()) return found->second;
  TBitmap b;
  if (FT_Load_Glyph(font.Face, glyph, FT_LOAD_TARGET_LIGHT) == 0) {
    FT_GlyphSlot slot = font.Face->glyph;
    if (font.Oblique) FT_GlyphSlot_Oblique(slot);
    if (font.Embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) == 0 && slot->bitmap.buffer &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_Bitmap& bm = slot->bitmap;
      b.Left = slot->bitmap_left;
      b.Top = slot->bitmap_top;
      b.Width = static_cast<int>(bm.width);
      b.Rows = static_cast<int>(bm.rows);
      b.Coverage.resize(size_t(b.Width) * size_t(b.Rows));
      const int maxGray = std::max(1, bm.num_grays - 1);
      for (int r = 0; r < b.Rows; ++r) {
        const unsigned char* src = bm.buffer + static_cast<long>(bm.pitch) * r;
        if (bm.pitch < 0) src = bm.buffer + static_cast<long>(-bm.pitch) * (b.Rows - 1 - r);
        for (int x = 0; x < b.Width; ++x)
          b.Coverage[size_t(r) * size_t(b.Width) + size_t(x)] =
              static_cast<std::uint8_t>(src[x] * 255 / maxGray);
      }
    }
  }
  return font.Bitmaps.emplace(glyph, std::move(b)).first->second;
}

void TShaper::Draw(const TShapeFace& face, const std::string& text, std::uint32_t colour, int x,
                   int baseline, std::uint32_t* pixels, int width, int height) {
  TFont* font = FontFor(face);
  if (!font->Face || !pixels || width <= 0 || height <= 0) return;
  const TShapedRun run = Shape(face, text);
  const unsigned ink[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  for (const TShapedGlyph& g : run.Glyphs) {
    const TBitmap& b = GlyphBitmap(*font, g.Glyph);
    const int left = x + g.X + g.OffsetX + b.Left, top = baseline - b.Top;
    // Clip once; then one pointer per row.
    const int x0 = std::max(0, left), x1 = std::min(width, left + b.Width);
    const int y0 = std::max(0, top), y1 = std::min(height, top + b.Rows);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* cover = b.Coverage.data() + size_t(y - top) * size_t(b.Width) + size_t(x0 - left);
      std::uint32_t* row = pixels + size_t(y) * size_t(width);
      for (int px = x0; px < x1; ++px, ++cover) {
        const unsigned a = *cover;
        if (a == 0) continue;
        std::uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
          const unsigned t = (row[px] >> (8 * k)) & 0xFF;
          out |= ((t * (255 - a) + ink[k] * a + 127) / 255) << (8 * k);
        }
        row[px] = out;
      }
    }
  }
}
