#include "tools/make/shaper.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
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
#include "tools/make/text_runs.h"

// Marks a glyph given as a code page 1252 character rather than a glyph
// number (face numbers stay far below it).
constexpr std::uint32_t CharGlyph = 0x80000000u;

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

void TShaper::SetLanguage(const std::string& tag) {
  std::string lower = tag;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // English as the shaper always set it, whatever its region: books in
  // English come out as they did.
  const bool english = lower == "en" || lower.rfind("en-", 0) == 0 || lower.rfind("en_", 0) == 0;
  Language = english ? "en" : tag;
  FallbackLanguage = english ? std::string() : tag;
  // One CJK face covers the others' characters too, drawn the way its own
  // language writes them: a book in one of them asks for its own first.
  const auto is = [&](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
  PreferredCjk = is("ja")                                      ? "Noto Sans CJK JP"
                 : is("ko")                                    ? "Noto Sans CJK KR"
                 : is("zh-tw") || is("zh_tw") || is("zh-hant") ? "Noto Sans CJK TC"
                 : is("zh-hk") || is("zh_hk")                  ? "Noto Sans CJK HK"
                 : is("zh")                                    ? "Noto Sans CJK SC"
                                                               : "";
}

bool TShaper::Has(const TShapeFace& face, char32_t cp) {
  hb_font_t* hb = FontFor(face)->Hb();
  hb_codepoint_t glyph = 0;
  return hb && hb_font_get_nominal_glyph(hb, cp, &glyph);
}

const std::string* TShaper::FamilyFor(const TShapeFace& face, char32_t cp,
                                      const std::string* previous) {
  if (previous && *previous != face.Name && HasNoScript(cp) &&
      Has(TShapeFace{*previous, face.Size, face.Flags}, cp))
    return previous;
  std::map<char32_t, std::string>& known = Families[{face.Name, face.Flags}];
  auto found = known.find(cp);
  if (found == known.end()) {
    std::string family;
    if (Has(face, cp)) {
      family = face.Name;
    } else {
      family = plat::FallbackFamily(cp, {face.Name, PreferredCjk}, face.Flags & 1, face.Flags & 2,
                                    FallbackLanguage);
      // The platform opens the family by name: the face it opens must be
      // one that has the character.
      if (!family.empty() && !Has(TShapeFace{family, face.Size, face.Flags}, cp)) family.clear();
    }
    found = known.emplace(cp, std::move(family)).first;
  }
  return found->second.empty() ? nullptr : &found->second;
}

// Shapes text[run] with the font into run's glyphs, the pen starting at
// `pen` (1/64 pixel), which it returns moved on.
long TShaper::ShapeRun(hb_font_t* hb, const std::string& text, const TTextRun& r, bool features,
                       std::uint8_t slot, long pen, TShapedRun& out) {
  // One buffer for the shaper's runs: reset, it keeps its memory.
  if (!Buffer) Buffer = hb_buffer_create();
  hb_buffer_t* buffer = Buffer;
  hb_buffer_reset(buffer);
  // The whole text is context (Arabic joins across a change of face).
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                     static_cast<unsigned>(r.Begin), static_cast<int>(r.End - r.Begin));
  hb_buffer_set_direction(buffer, r.Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, r.Script);
  hb_buffer_set_language(buffer, hb_language_from_string(Language.c_str(), -1));
  const hb_feature_t plain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
  hb_shape(hb, buffer, features ? nullptr : plain, features ? 0 : 3);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  // The pen moves in 1/64 pixel and each glyph lands on the nearest
  // whole pixel, so kerning of a fraction of a pixel adds up.
  out.Glyphs.reserve(out.Glyphs.size() + count);
  for (unsigned i = 0; i < count; ++i) {
    out.Glyphs.push_back({info[i].codepoint, static_cast<int>((pen + 32) >> 6),
                          static_cast<int>(std::lround(pos[i].x_offset / 64.0)),
                          static_cast<int>(std::lround(pos[i].y_offset / 64.0)), slot});
    pen += pos[i].x_advance;
  }
  return pen;
}

const TShapedRun& TShaper::Shaped(const TShapeFace& face, const std::string& text, bool features) {
  // A run from the memo is not copied: the reference is only used until the
  // next run is asked for, and the memo's slot keeps it that long. Asked
  // first: the runs it keeps are not kept below. The memo knows English
  // runs alone (it is keyed by face and text).
  TShapeMemo* memo = Language == "en" ? Memo : nullptr;
  if (memo)
    if (const TShapedRun* kept = memo->Find(face, text, features)) return *kept;
  // Looked up by face, then by text: no key is copied to find a run.
  auto& faces = Runs[features ? 1 : 0];
  auto byFace = faces.find(face);
  if (byFace == faces.end())
    byFace = faces.emplace(face, std::map<std::string, TShapedRun>()).first;
  std::map<std::string, TShapedRun>& runs = byFace->second;
  if (auto found = runs.find(text); found != runs.end()) return found->second;
  TShapedRun run;
  TFont* font = FontFor(face);
  hb_font_t* hb = text.empty() ? nullptr : font->Hb();
  if (hb) {
    // Face slots: 0 the face, k the k-th fallback family.
    const auto slotOf = [&](char32_t cp, int previous) {
      const std::string* family =
          FamilyFor(face, cp, previous > 0 ? &run.Fallbacks[size_t(previous) - 1] : nullptr);
      if (!family || *family == face.Name) return 0;
      const auto at = std::find(run.Fallbacks.begin(), run.Fallbacks.end(), *family);
      if (at != run.Fallbacks.end()) return static_cast<int>(at - run.Fallbacks.begin()) + 1;
      run.Fallbacks.push_back(*family);
      return static_cast<int>(run.Fallbacks.size());
    };
    std::vector<TTextRun> pieces = SplitRuns(text, slotOf);
    if (FirstStrongIsRtl(text)) std::reverse(pieces.begin(), pieces.end());
    long pen = 0;
    for (const TTextRun& r : pieces) {
      hb_font_t* with =
          r.Face == 0
              ? hb
              : FontFor(TShapeFace{run.Fallbacks[size_t(r.Face) - 1], face.Size, face.Flags})->Hb();
      if (with)
        pen = ShapeRun(with, text, r, features, static_cast<std::uint8_t>(r.Face), pen, run);
    }
    run.Width = static_cast<int>((pen + 32) >> 6);
  } else if (font->Sized) {
    // A face the shaper cannot open (not a file): glyph by glyph, as the
    // platform sets text, in the characters code page 1252 has.
    std::string bytes, bad;
    Utf8ToCp1252(text, bytes, bad);
    int pen = 0;
    for (char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      run.Glyphs.push_back({CharGlyph | byte, pen, 0, 0, 0});
      pen += font->Sized->Advance(byte);
    }
    run.Width = pen;
  }
  // A run the memo keeps is not kept here as well: asked again, it is
  // found there (or, its slot taken meanwhile, shaped again alike).
  if (memo && run.Fallbacks.empty())
    if (const TShapedRun* kept = memo->Keep(face, text, features, run)) return *kept;
  return runs.emplace(text, std::move(run)).first->second;
}

std::vector<plat::SizedFace*> TShaper::SlotFaces(const TShapeFace& face, const TShapedRun& run) {
  std::vector<plat::SizedFace*> slots{FontFor(face)->Sized};
  for (const std::string& family : run.Fallbacks)
    slots.push_back(FontFor(TShapeFace{family, face.Size, face.Flags})->Sized);
  return slots;
}

std::pair<int, int> TShaper::Ink(const TShapeFace& face, const std::string& text) {
  const TShapedRun& run = Shaped(face, text, true);
  const std::vector<plat::SizedFace*> slots = SlotFaces(face, run);
  int above = 0, below = 0;
  for (const TShapedGlyph& g : run.Glyphs) {
    plat::SizedFace* sized = g.Face < slots.size() ? slots[g.Face] : nullptr;
    if (!sized || (g.Glyph & CharGlyph)) continue;
    const plat::Glyph& b = sized->GlyphAt(g.Glyph);
    if (b.rows == 0) continue;
    above = std::max(above, b.top + g.OffsetY);
    below = std::max(below, b.rows - b.top - g.OffsetY);
  }
  return {above, below};
}

void TShaper::Draw(const TShapeFace& face, const std::string& text, std::uint32_t colour, int x,
                   int baseline, std::uint32_t* pixels, int width, int height) {
  TFont* font = FontFor(face);
  if (!font->Sized || !pixels || width <= 0 || height <= 0) return;
  const TShapedRun& run = Shaped(face, text, true);
  const unsigned ink[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
  const std::vector<plat::SizedFace*> slots = SlotFaces(face, run);
  for (const TShapedGlyph& g : run.Glyphs) {
    plat::SizedFace* sized = g.Face < slots.size() ? slots[g.Face] : nullptr;
    if (!sized) continue;
    const plat::Glyph& b = (g.Glyph & CharGlyph)
                               ? sized->GlyphOf(static_cast<std::uint8_t>(g.Glyph))
                               : sized->GlyphAt(g.Glyph);
    const int left = x + g.X + g.OffsetX + b.left, top = baseline - b.top - g.OffsetY;
    // Clip once; then one pointer per row.
    const int x0 = std::max(0, left), x1 = std::min(width, left + b.width);
    const int y0 = std::max(0, top), y1 = std::min(height, top + b.rows);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* cover =
          b.coverage.data() + size_t(y - top) * size_t(b.width) + size_t(x0 - left);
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
