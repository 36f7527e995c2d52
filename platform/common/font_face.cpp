#include "platform/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/common/font_match.h"

namespace plat {

using namespace detail;

namespace {

constexpr FT_Int32 GlyphLoadFlags = FT_LOAD_TARGET_LIGHT;
constexpr int MinEm = 1, MaxEm = 1024;
constexpr int DefaultCell = 16;

// a × b / c rounded to nearest (c > 0), in 64 bits so font units never overflow.
long ScaleRound(long a, long b, long c) {
  // Halves go away from zero: 5/2 gives 3 and -5/2 gives -3.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<long>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}
long ScaleCeil(long a, long b, long c) {
  const long long p = static_cast<long long>(a) * b;
  return static_cast<long>(p >= 0 ? (p + c - 1) / c : -((-p) / c));
}

// The face's cell in font units: the extent Windows-metric fonts declare for
// their lines (OS/2 win ascent/descent), else the horizontal header's.
void CellUnits(FT_Face face, long& ascent, long& descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    descent = -face->descender;
  }
  // Keeps the sum positive, as EmFor divides by it; Open has already refused faces with zero units
  // per em.
  if (ascent + descent <= 0) {
    ascent = face->units_per_EM;
    descent = 0;
  }
}

int EmFor(FT_Face face, std::int32_t height) {
  long long em;
  if (height < 0) {
    em = -static_cast<long long>(height);
  } else {
    long ascent = 0, descent = 0;
    CellUnits(face, ascent, descent);
    const long cell = height == 0 ? DefaultCell : height;
    em = ScaleRound(cell, face->units_per_EM, ascent + descent);
  }
  return static_cast<int>(std::clamp<long long>(em, MinEm, MaxEm));
}

FontMetrics MetricsFor(FT_Face face, int em) {
  FontMetrics m;
  const long upem = face->units_per_EM;
  long ascent = 0, descent = 0;
  CellUnits(face, ascent, descent);
  m.ascent = static_cast<int>(ScaleCeil(ascent, em, upem));
  m.descent = static_cast<int>(ScaleCeil(descent, em, upem));

  // Underline: FreeType gives the stroke's centre (negative below the baseline).
  m.underlineThickness =
      std::max(1, static_cast<int>(ScaleRound(face->underline_thickness, em, upem)));
  const int centre = static_cast<int>(ScaleRound(-face->underline_position, em, upem));
  m.underlineTop = centre - m.underlineThickness / 2;
  // Keep the line inside the cell, below the baseline, as the cell is all a
  // caller measures and clears.
  m.underlineTop = std::clamp(m.underlineTop, 1, std::max(1, m.descent - m.underlineThickness));

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeThickness = std::max(1, static_cast<int>(ScaleRound(os2->yStrikeoutSize, em, upem)));
    m.strikeTop = -static_cast<int>(ScaleRound(os2->yStrikeoutPosition, em, upem));
  } else {
    m.strikeThickness = m.underlineThickness;
    m.strikeTop = -static_cast<int>(ScaleRound(26, em, 100));  // about half the x-height
  }
  return m;
}

void CopyCoverage(const FT_Bitmap& bm, Glyph& g) {
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) return;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
  // The pitch is the step from one row down to the next; a negative one means
  // the buffer holds the rows bottom-up, starting with the last.
  const long pitch = bm.pitch;
  const unsigned char* top = pitch >= 0 ? bm.buffer : bm.buffer - pitch * (g.rows - 1);
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* src = top + pitch * r;
    std::uint8_t* dst = g.coverage.data() + static_cast<std::size_t>(r) * g.width;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      if (bm.num_grays == 256) {
        std::memcpy(dst, src, g.width);
      } else {
        const int maxGray = std::max(1, bm.num_grays - 1);
        for (int x = 0; x < g.width; ++x)
          dst[x] = static_cast<std::uint8_t>(src[x] * 255 / maxGray);
      }
    } else {
      for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    }
  }
}

// Process-wide FreeType state: the library and every sized face opened from
// it. Members are destroyed in reverse order, faces before the library.
struct FontCache {
  FT_Library library = nullptr;
  using SizeKey = std::tuple<std::string, int, int, bool, bool>;  // file, index, em, bold, slant
  std::map<SizeKey, std::unique_ptr<SizedFace>> faces;
  using RequestKey = std::tuple<std::string, bool, bool, std::int32_t>;
  std::map<RequestKey, SizedFace*> requests;
  // Fonts may be made on more than one thread (start-up makes one while the
  // book's fonts arrive on another): FaceFor and ForgetFontRequests hold it.
  // A face once opened stays until the process ends.
  std::mutex lock;

  FontCache() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FontCache() {
    requests.clear();
    // Done by hand because members outlive the destructor's body, and each face must be closed
    // before the library is.
    faces.clear();
    if (library) FT_Done_FreeType(library);
  }
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  SizedFace* Open(const FontFileChoice& choice, std::int32_t height);
};

SizedFace* FontCache::Open(const FontFileChoice& choice, std::int32_t height) {
  if (!library || choice.file.empty()) return nullptr;
  FT_Face face = nullptr;
  const FT_Error opened =
      choice.data ? FT_New_Memory_Face(library, choice.data, static_cast<FT_Long>(choice.size),
                                       choice.index, &face)
                  : FT_New_Face(library, choice.file.c_str(), choice.index, &face);
  if (opened != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  const int em = EmFor(face, height);
  SizeKey key{choice.file, choice.index, em, choice.embolden, choice.oblique};
  if (auto it = faces.find(key); it != faces.end()) {
    FT_Done_Face(face);
    return it->second.get();
  }
  if (FT_Set_Pixel_Sizes(face, 0, em) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto sized = std::make_unique<SizedFace>(face, choice.file, choice.index, em, choice.embolden,
                                           choice.oblique);
  SizedFace* result = sized.get();
  faces.emplace(std::move(key), std::move(sized));
  return result;
}

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

}  // namespace

SizedFace::SizedFace(FT_FaceRec_* face, std::string file, int index, int em, bool embolden,
                     bool oblique)
    : face_(face),
      file_(std::move(file)),
      index_(index),
      em_(em),
      embolden_(embolden),
      oblique_(oblique),
      metrics_(MetricsFor(face, em)) {}

SizedFace::~SizedFace() { FT_Done_Face(face_); }

// A character the font lacks gets index 0, the face's missing-glyph shape.
std::unique_ptr<Glyph> SizedFace::Load(std::uint8_t c) {
  return LoadIndex(FT_Get_Char_Index(face_, Cp1252ToUnicode(c)));
}

const Glyph& SizedFace::GlyphAt(std::uint32_t index) {
  std::unique_ptr<Glyph>& g = byIndex_[index];
  if (!g) g = LoadIndex(index);
  return *g;
}

std::unique_ptr<Glyph> SizedFace::LoadIndex(std::uint32_t index) {
  auto g = std::make_unique<Glyph>();
  if (FT_Load_Glyph(face_, index, GlyphLoadFlags) != 0) return g;
  FT_GlyphSlot slot = face_->glyph;
  if (oblique_) FT_GlyphSlot_Oblique(slot);
  if (embolden_) FT_GlyphSlot_Embolden(slot);
  g->advance = static_cast<int>((slot->advance.x + 32) >> 6);  // the one rounding
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return g;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  CopyCoverage(slot->bitmap, *g);
  return g;
}

SizedFace* FaceFor(const FontDescription& fd) {
  const std::string family = Cp1252ToUtf8(fd.faceName, strnlen(fd.faceName, sizeof fd.faceName));
  const bool bold = fd.weight >= 600;
  const bool italic = fd.italic != 0;
  FontCache& cache = Cache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  FontCache::RequestKey key{family, bold, italic, fd.height};
  for (char& ch : std::get<0>(key))
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (auto it = cache.requests.find(key); it != cache.requests.end()) return it->second;
  const FontFileChoice& choice = MatchFontFile(family, bold, italic);
  SizedFace* face = cache.Open(choice, fd.height);
  // A carried font FreeType cannot read gives way to the system's.
  if (!face && choice.data) face = cache.Open(MatchSystemFont(family, bold, italic), fd.height);
  cache.requests.emplace(std::move(key), face);
  return face;
}

void ForgetFontRequests() {
  FontCache& cache = Cache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  cache.requests.clear();
}

}  // namespace plat
