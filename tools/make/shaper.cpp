#include "tools/make/shaper.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "gfx/text_surface.h"
#include "platform/fonts.h"
#include "styles/styles.h"
#include "tools/common/cp1252.h"
#include "tools/make/shape_memo.h"

// Marks a glyph given as a code page 1252 character rather than a glyph
// number (face numbers stay far below it).
constexpr std::uint32_t kCharGlyph = 0x80000000u;

namespace {

// HarfBuzz's font of a face file at a size, opened once for the process and
// kept to its end: opening maps the file, and the first runs of a font
// build its shaping plan and lookup tables, which a process setting many
// books (the tests, the fuzz target) would otherwise pay for every book.
// Fonts are only read once made, so shapers on several threads may share
// them.
class THbFonts {
 public:
  ~THbFonts() {
    for (auto& [key, font] : Fonts)
      if (font) hb_font_destroy(font);
  }
  // Null when the file cannot be opened.
  hb_font_t* Get(const std::string& file, int index, int em) {
    const std::lock_guard<std::mutex> hold(Lock);
    auto [at, added] = Fonts.try_emplace(std::make_tuple(file, index, em), nullptr);
    if (added) at->second = Open(file, index, em);
    return at->second;
  }

 private:
  static hb_font_t* Open(const std::string& file, int index, int em) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
    if (!blob) return nullptr;
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
    hb_font_t* font = hb_font_create(face);
    hb_ot_font_set_funcs(font);
    // Positions in 1/64 pixel.
    hb_font_set_scale(font, em * 64, em * 64);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return font;
  }
  std::mutex Lock;
  std::map<std::tuple<std::string, int, int>, hb_font_t*> Fonts;
};

THbFonts& HbFonts() {
  static THbFonts fonts;
  return fonts;
}

}  // namespace

struct TShaper::TFont {
  plat::SizedFace* Sized = nullptr;  // the platform's face: glyph pictures
  // The face opened for shaping the first time a run of it is shaped (a
  // book whose runs all come from the memo never asks); null when the file
  // cannot be opened.
  hb_font_t* Hb() {
    if (!Tried && Sized) HbFont = HbFonts().Get(Sized->File(), Sized->FaceIndex(), Sized->Em());
    Tried = true;
    return HbFont;
  }

 private:
  hb_font_t* HbFont = nullptr;
  bool Tried = false;
};

TShaper::TShaper() = default;
TShaper::~TShaper() {
  if (Buffer) hb_buffer_destroy(Buffer);
}

// The file and pixel size the platform layer uses for this face.
TShaper::TFont* TShaper::FontFor(const TShapeFace& face) {
  auto found = Fonts.find(face);
  if (found != Fonts.end()) return found->second.get();
  auto font = std::make_unique<TFont>();
  TStyleFont style;
  style.SetName(face.Name);
  style.Size = face.Size;
  style.Flags = face.Flags;
  const plat::FontDescription fd = TSurface::MakeFontDescription(style);
  font->Sized = plat::FaceFor(fd);
  return Fonts.emplace(face, std::move(font)).first->second.get();
}

TShapedRun TShaper::Shape(const TShapeFace& face, const std::string& text, bool features) {
  return Shaped(face, text, features);
}

const TShapedRun& TShaper::Shaped(const TShapeFace& face, const std::string& text, bool features) {
  // A run from the memo is not copied: the reference is only used until the
  // next run is asked for, and the memo's slot keeps it that long. Asked
  // first: the runs it keeps are not kept below.
  if (Memo)
    if (const TShapedRun* kept = Memo->Find(face, text, features)) return *kept;
  // Looked up by face, then by text: no key is copied to find a run.
  auto& faces = Runs[features ? 1 : 0];
  auto byFace = faces.find(face);
  if (byFace == faces.end()) byFace = faces.emplace(face, std::map<std::string, TShapedRun>()).first;
  std::map<std::string, TShapedRun>& runs = byFace->second;
  if (auto found = runs.find(text); found != runs.end()) return found->second;
  TShapedRun run;
  TFont* font = FontFor(face);
  hb_font_t* hb = text.empty() ? nullptr : font->Hb();
  if (hb) {
    std::string& utf8 = Utf8;
    utf8.clear();
    for (char c : text) AppendUtf8(Cp1252ToCodePoint(static_cast<unsigned char>(c)), utf8);
    // One buffer for the shaper's runs: reset, it keeps its memory.
    if (!Buffer) Buffer = hb_buffer_create();
    hb_buffer_t* buffer = Buffer;
    hb_buffer_reset(buffer);
    hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    const hb_feature_t plain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                  {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                  {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    hb_shape(hb, buffer, features ? nullptr : plain, features ? 0 : 3);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    // The pen moves in 1/64 pixel and each glyph lands on the nearest
    // whole pixel, so kerning of a fraction of a pixel adds up.
    long pen = 0;
    run.Glyphs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      run.Glyphs.push_back({info[i].codepoint, static_cast<int>((pen + 32) >> 6),
                            static_cast<int>(std::lround(pos[i].x_offset / 64.0))});
      pen += pos[i].x_advance;
    }
    run.Width = static_cast<int>((pen + 32) >> 6);
  } else if (font->Sized) {
    // A face the shaper cannot open (not a file): glyph by glyph, as the
    // platform sets text.
    int pen = 0;
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      run.Glyphs.push_back({kCharGlyph | byte, pen, 0});
      pen += font->Sized->Advance(byte);
    }
    run.Width = pen;
  }
  // A run the memo keeps is not kept here as well: asked again, it is
  // found there (or, its slot taken meanwhile, shaped again alike).
  if (Memo)
    if (const TShapedRun* kept = Memo->Keep(face, text, features, run)) return *kept;
  return runs.emplace(text, std::move(run)).first->second;
}

void TShaper::Draw(const TShapeFace& face, const std::string& text, std::uint32_t colour, int x,
                   int baseline, std::uint32_t* pixels, int width, int height) {
  TFont* font = FontFor(face);
  if (!font->Sized || !pixels || width <= 0 || height <= 0) return;
  const TShapedRun& run = Shaped(face, text, true);
  const unsigned ink[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  for (const TShapedGlyph& g : run.Glyphs) {
    const plat::Glyph& b = (g.Glyph & kCharGlyph)
                                       ? font->Sized->GlyphOf(static_cast<std::uint8_t>(g.Glyph))
                                       : font->Sized->GlyphAt(g.Glyph);
    const int left = x + g.X + g.OffsetX + b.left, top = baseline - b.top;
    // Clip once; then one pointer per row.
    const int x0 = std::max(0, left), x1 = std::min(width, left + b.width);
    const int y0 = std::max(0, top), y1 = std::min(height, top + b.rows);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* cover = b.coverage.data() + size_t(y - top) * size_t(b.width) + size_t(x0 - left);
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
