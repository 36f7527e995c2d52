// Books in other scripts, set with the fonts this test names: a fontconfig
// configuration of its own offers the Liberation faces and Debian's Noto
// faces (fonts-noto-core, fonts-noto-cjk) and nothing else, set before the
// first font is looked up. Without the Noto faces the tests are skipped.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layout/page_model.h"
#include "platform/common/font_face.h"
#include "styles/styles.h"
#include "gfx/text_surface.h"
#include "tools/make/hyphenate.h"
#include "tools/make/markup.h"
#include "tools/make/shaper.h"
#include "tools/make/typeset.h"

namespace {

std::filesystem::path Scratch() {
  static const std::filesystem::path dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "ql-scripts-XXXXXX").string();
    return std::filesystem::path(mkdtemp(templ.data()));
  }();
  return dir;
}

// The folders the tests' fonts come from: the system's, or under
// QUILLET_NOTO_ROOT (an unpacked copy of the font packages).
void WriteFontConfig() {
  const char* root = std::getenv("QUILLET_NOTO_ROOT");
  const std::string prefix = root ? root : "";
  std::ofstream conf(Scratch() / "fonts.conf");
  conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
       << "  <dir>/usr/share/fonts/truetype/liberation</dir>\n"
       << "  <dir>" << prefix << "/usr/share/fonts/truetype/noto</dir>\n"
       << "  <dir>" << prefix << "/usr/share/fonts/opentype/noto</dir>\n"
       << "  <cachedir>" << (Scratch() / "cache").string() << "</cachedir>\n</fontconfig>\n";
  setenv("FONTCONFIG_FILE", (Scratch() / "fonts.conf").c_str(), 1);
}

// The reference's own lookup of a family's file (fontconfig directly).
std::pair<std::string, int> FileOf(const std::string& family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  std::pair<std::string, int> out;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(m, FC_FAMILY, 0, &name) == FcResultMatch && family == reinterpret_cast<char*>(name)) {
    out.first = reinterpret_cast<char*>(file);
    FcPatternGetInteger(m, FC_INDEX, 0, &out.second);
  }
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return out;
}

bool NotoInstalled() {
  static const bool installed = !FileOf("Noto Sans Arabic").first.empty() && !FileOf("Noto Sans CJK JP").first.empty();
  return installed;
}

#define REQUIRE_NOTO() \
  if (!NotoInstalled()) GTEST_SKIP() << "the Noto fonts (fonts-noto-core, fonts-noto-cjk) are not installed"

// The pixel em the compiler sets a family in at `points`.
int EmOf(const std::string& family, int points) {
  TStyleFont style;
  style.SetName(family);
  style.Size = points;
  plat::detail::SizedFace* face = plat::detail::FaceFor(TSurface::MakeFontDescription(style));
  return face ? face->Em() : 0;
}

// HarfBuzz on its own: the file's face, the script and direction it guesses
// from the text, pen positions rounded to whole pixels as a renderer does.
std::vector<std::pair<std::uint32_t, int>> Reference(const std::string& family, int em, const std::string& text,
                                                     const char* language) {
  const auto [file, index] = FileOf(family);
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_font_t* font = hb_font_create(face);
  hb_ot_font_set_funcs(font);
  hb_font_set_scale(font, em * 64, em * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
  hb_buffer_set_language(buffer, hb_language_from_string(language, -1));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  std::vector<std::pair<std::uint32_t, int>> out;
  long pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    out.emplace_back(info[i].codepoint, static_cast<int>((pen + 32) >> 6) + static_cast<int>((pos[i].x_offset + 32) >> 6));
    pen += pos[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

TDocument Parse(const std::string& header, const std::string& body) {
  return ParseSource("title: Scripts\nfont: Liberation Serif\n" + header + "---\n" + body, "s.qlt",
                     Scratch().string());
}

struct TLanguageCase {
  const char* Name;
  const char* Language;
  const char* Text;    // a short paragraph of our own
  const char* Word;    // one of its words, compared with the reference
  const char* Family;  // the face expected to draw it (empty: the book's own)
};

class LanguageTest : public ::testing::TestWithParam<TLanguageCase> {};

// Each paragraph compiles, its characters come from the expected face, and
// a word of it is the reference's glyphs at the reference's positions.
TEST_P(LanguageTest, CompilesAndShapesAsHarfBuzzDoes) {
  REQUIRE_NOTO();
  const TLanguageCase& c = GetParam();
  TLayoutSummary summary;
  TCompileOptions options;
  options.Summary = &summary;
  const BookSpec book = TypesetBook(Parse(std::string("language: ") + c.Language + "\n", c.Text), options);
  ASSERT_FALSE(book.Pages.empty());
  const std::string family = *c.Family ? c.Family : "Liberation Serif";
  if (*c.Family) {
    ASSERT_FALSE(summary.Fallbacks.empty()) << c.Name;
    EXPECT_EQ(summary.Fallbacks.front().first, family) << FormatSummary(summary);
  } else {
    EXPECT_TRUE(summary.Fallbacks.empty()) << FormatSummary(summary);
  }
  TShaper shaper;
  shaper.SetLanguage(c.Language);
  const TShapedRun run = shaper.Shape(TShapeFace{"Liberation Serif", 12, 0}, c.Word);
  const auto expected = Reference(family, EmOf(family, 12), c.Word, c.Language);
  ASSERT_EQ(run.Glyphs.size(), expected.size()) << c.Word;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(run.Glyphs[i].Glyph, expected[i].first) << c.Word << " glyph " << i;
    EXPECT_EQ(run.Glyphs[i].X + run.Glyphs[i].OffsetX, expected[i].second) << c.Word << " glyph " << i;
    EXPECT_EQ(run.Glyphs[i].Face, *c.Family ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LanguageTest,
    ::testing::Values(
        TLanguageCase{"Polish", "pl", "Stary \xC5\xBC\xC3\xB3\xC5\x82w \xC5\x9Bpi pod g\xC4\x99st\xC4\x85 \xC5\x9Bliwk\xC4\x85.",
                      "\xC5\xBC\xC3\xB3\xC5\x82w", ""},
        TLanguageCase{"Czech", "cs", "Mal\xC3\xBD je\xC5\xBE\xC3\xA9k b\xC4\x9B\xC5\xBE\xC3\xAD p\xC5\x99" "es \xC5\xA1" "ed\xC3\xA9 pole.",
                      "p\xC5\x99""es", ""},
        TLanguageCase{"German", "de", "Die alte Eule sitzt \xC3\xBC""ber dem gro\xC3\x9F""en Tor.", "gro\xC3\x9F""en", ""},
        TLanguageCase{"Greek", "el", "\xCE\x97 \xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1 \xCE\xBA\xCE\xBF\xCE\xB9\xCE\xBC\xCE\xAC\xCF\x84\xCE\xB1\xCE\xB9.",
                      "\xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1", ""},
        TLanguageCase{"Russian", "ru", "\xD0\xA1\xD0\xBE\xD0\xB2\xD0\xB0 \xD1\x81\xD0\xB8\xD0\xB4\xD0\xB8\xD1\x82 \xD0\xBD\xD0\xB0 \xD0\xBA\xD1\x80\xD1\x8B\xD1\x88\xD0\xB5.",
                      "\xD1\x81\xD0\xB8\xD0\xB4\xD0\xB8\xD1\x82", ""},
        TLanguageCase{"Arabic", "ar", "\xD8\xA7\xD9\x84\xD9\x82\xD8\xB7 \xD9\x8A\xD9\x86\xD8\xA7\xD9\x85 \xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xB4\xD9\x85\xD8\xB3.",
                      "\xD9\x8A\xD9\x86\xD8\xA7\xD9\x85", "Noto Kufi Arabic"},
        TLanguageCase{"Hebrew", "he", "\xD7\x94\xD7\x97\xD7\xAA\xD7\x95\xD7\x9C \xD7\x99\xD7\xA9\xD7\x9F \xD7\xA2\xD7\x9C \xD7\x94\xD7\x92\xD7\x92.",
                      "\xD7\x99\xD7\xA9\xD7\x9F", "Noto Sans Hebrew"},
        TLanguageCase{"Hindi", "hi", "\xE0\xA4\xAC\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80 \xE0\xA4\xB8\xE0\xA5\x8B \xE0\xA4\xB0\xE0\xA4\xB9\xE0\xA5\x80 \xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5\xA4",
                      "\xE0\xA4\xAC\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80", "Noto Sans Devanagari"},
        TLanguageCase{"Thai", "th", "\xE0\xB9\x81\xE0\xB8\xA1\xE0\xB8\xA7 \xE0\xB8\x99\xE0\xB8\xAD\xE0\xB8\x99",
                      "\xE0\xB9\x81\xE0\xB8\xA1\xE0\xB8\xA7", "Noto Sans Thai"},
        TLanguageCase{"Chinese", "zh-CN", "\xE7\x8C\xAB\xE5\x9C\xA8\xE7\xAA\x97\xE8\xBE\xB9\xE7\x9D\xA1\xE8\xA7\x89\xE3\x80\x82",
                      "\xE7\x8C\xAB\xE5\x9C\xA8\xE7\xAA\x97\xE8\xBE\xB9", "Noto Sans CJK SC"},
        TLanguageCase{"Japanese", "ja", "\xE7\x8C\xAB\xE3\x81\x8C\xE7\xAA\x93\xE3\x81\xA7\xE5\xAF\x9D\xE3\x81\xA6\xE3\x81\x84\xE3\x82\x8B\xE3\x80\x82",
                      "\xE7\x8C\xAB\xE3\x81\x8C\xE7\xAA\x93", "Noto Sans CJK JP"},
        TLanguageCase{"Korean", "ko", "\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4\xEA\xB0\x80 \xEC\x9E\x90\xEA\xB3\xA0 \xEC\x9E\x88\xEB\x8B\xA4.",
                      "\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4\xEA\xB0\x80", "Noto Sans CJK KR"}),
    [](const ::testing::TestParamInfo<TLanguageCase>& info) { return std::string(info.param.Name); });

}  // namespace

int main(int argc, char** argv) {
  WriteFontConfig();
  ::testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(Scratch(), ec);
  return status;
}
