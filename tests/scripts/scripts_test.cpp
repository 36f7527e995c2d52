// Books in other scripts, set with the fonts this test names: a fontconfig
// configuration of its own (tests/fonts/scripts.conf.in) offers the
// Liberation faces and Debian's Noto faces (fonts-noto-core,
// fonts-noto-cjk) and nothing else, set before the first font is looked
// up. Without the Noto faces the tests are skipped.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layout/page_model.h"
#include "tests/common/spawn.h"
#include "platform/fonts.h"
#include "styles/styles.h"
#include "gfx/text_surface.h"
#include "tools/make/break_points.h"
#include "tools/make/hyphenate.h"
#include "tools/make/markup.h"
#include "tools/make/painter.h"
#include "tools/make/shaper.h"
#include "tools/make/typeset.h"
#include "tools/render/render.h"

namespace {

// The reference's own lookup of a family's file: fc-match's answer, in the
// configuration this program names (empty when the family is not there).
std::pair<std::string, int> FileOf(const std::string& family) {
  const std::string out =
      (std::filesystem::temp_directory_path() / ("ql-scripts-fc-" + std::to_string(getpid())))
          .string();
  std::filesystem::remove(out);
  testspawn::TSpawnOptions options;
  options.OutputFile = out;
  const pid_t pid = testspawn::Spawn(
      {"/usr/bin/fc-match", "--format=%{family[0]}\n%{file}\n%{index}\n", family}, options);
  std::pair<std::string, int> found;
  if (pid > 0 && testspawn::WaitExit(pid) == 0) {
    std::ifstream in(out);
    std::string name, file, index;
    if (std::getline(in, name) && std::getline(in, file) && std::getline(in, index) &&
        name == family) {
      found.first = file;
      found.second = std::atoi(index.c_str());
    }
  }
  std::filesystem::remove(out);
  return found;
}

bool NotoInstalled() {
  static const bool installed =
      !FileOf("Noto Sans Arabic").first.empty() && !FileOf("Noto Sans CJK JP").first.empty();
  return installed;
}

#define REQUIRE_NOTO()  \
  if (!NotoInstalled()) \
  GTEST_SKIP() << "the Noto fonts (fonts-noto-core, fonts-noto-cjk) are not installed"

// The pixel em the compiler sets a family in at `points`.
int EmOf(const std::string& family, int points) {
  TStyleFont style;
  style.SetName(family);
  style.Size = points;
  plat::SizedFace* face = plat::FaceFor(TSurface::MakeFontDescription(style));
  return face ? face->Em() : 0;
}

// HarfBuzz on its own: the file's face, the script and direction it guesses
// from the text, pen positions rounded to whole pixels as a renderer does.
std::vector<std::pair<std::uint32_t, int>> Reference(const std::string& family, int em,
                                                     const std::string& text,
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
    out.emplace_back(info[i].codepoint, static_cast<int>((pen + 32) >> 6) +
                                            static_cast<int>((pos[i].x_offset + 32) >> 6));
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
                     ".");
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
  const BookSpec book =
      TypesetBook(Parse(std::string("language: ") + c.Language + "\n", c.Text), options);
  ASSERT_FALSE(book.Pages.empty());
  // The reader draws it: its page shows ink.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ql-scripts-" + std::to_string(getpid()) + "-" + c.Name + ".book"))
                               .string();
  {
    const std::vector<std::uint8_t> bytes = WriteBook(book);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  {
    TBookRenderer renderer(path);
    const TRenderedView view = renderer.Render(0);
    int ink = 0;
    for (const std::uint32_t px : view.Pixels) ink += (px & 0xFF) < 0x60 ? 1 : 0;
    EXPECT_GT(ink, 20) << c.Name;
  }
  std::filesystem::remove(path);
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
    EXPECT_EQ(run.Glyphs[i].X + run.Glyphs[i].OffsetX, expected[i].second)
        << c.Word << " glyph " << i;
    EXPECT_EQ(run.Glyphs[i].Face, *c.Family ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LanguageTest,
    ::testing::Values(
        TLanguageCase{"Polish", "pl",
                      "Stary \xC5\xBC\xC3\xB3\xC5\x82w \xC5\x9Bpi pod g\xC4\x99st\xC4\x85 "
                      "\xC5\x9Bliwk\xC4\x85.",
                      "\xC5\xBC\xC3\xB3\xC5\x82w", ""},
        TLanguageCase{"Czech", "cs",
                      "Mal\xC3\xBD je\xC5\xBE\xC3\xA9k b\xC4\x9B\xC5\xBE\xC3\xAD p\xC5\x99"
                      "es \xC5\xA1"
                      "ed\xC3\xA9 pole.",
                      "p\xC5\x99"
                      "es",
                      ""},
        TLanguageCase{"German", "de",
                      "Die alte Eule sitzt \xC3\xBC"
                      "ber dem gro\xC3\x9F"
                      "en Tor.",
                      "gro\xC3\x9F"
                      "en",
                      ""},
        TLanguageCase{"Greek", "el",
                      "\xCE\x97 \xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1 "
                      "\xCE\xBA\xCE\xBF\xCE\xB9\xCE\xBC\xCE\xAC\xCF\x84\xCE\xB1\xCE\xB9.",
                      "\xCE\xB3\xCE\xAC\xCF\x84\xCE\xB1", ""},
        TLanguageCase{"Russian", "ru",
                      "\xD0\xA1\xD0\xBE\xD0\xB2\xD0\xB0 \xD1\x81\xD0\xB8\xD0\xB4\xD0\xB8\xD1\x82 "
                      "\xD0\xBD\xD0\xB0 \xD0\xBA\xD1\x80\xD1\x8B\xD1\x88\xD0\xB5.",
                      "\xD1\x81\xD0\xB8\xD0\xB4\xD0\xB8\xD1\x82", ""},
        TLanguageCase{"Arabic", "ar",
                      "\xD8\xA7\xD9\x84\xD9\x82\xD8\xB7 \xD9\x8A\xD9\x86\xD8\xA7\xD9\x85 "
                      "\xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xB4\xD9\x85\xD8\xB3.",
                      "\xD9\x8A\xD9\x86\xD8\xA7\xD9\x85", "Noto Kufi Arabic"},
        TLanguageCase{"Hebrew", "he",
                      "\xD7\x94\xD7\x97\xD7\xAA\xD7\x95\xD7\x9C \xD7\x99\xD7\xA9\xD7\x9F "
                      "\xD7\xA2\xD7\x9C \xD7\x94\xD7\x92\xD7\x92.",
                      "\xD7\x99\xD7\xA9\xD7\x9F", "Noto Sans Hebrew"},
        TLanguageCase{"Hindi", "hi",
                      "\xE0\xA4\xAC\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80 "
                      "\xE0\xA4\xB8\xE0\xA5\x8B \xE0\xA4\xB0\xE0\xA4\xB9\xE0\xA5\x80 "
                      "\xE0\xA4\xB9\xE0\xA5\x88\xE0\xA5\xA4",
                      "\xE0\xA4\xAC\xE0\xA4\xBF\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA5\x80",
                      "Noto Sans Devanagari"},
        TLanguageCase{"Thai", "th",
                      "\xE0\xB9\x81\xE0\xB8\xA1\xE0\xB8\xA7 \xE0\xB8\x99\xE0\xB8\xAD\xE0\xB8\x99",
                      "\xE0\xB9\x81\xE0\xB8\xA1\xE0\xB8\xA7", "Noto Sans Thai"},
        TLanguageCase{
            "Chinese", "zh-CN",
            "\xE7\x8C\xAB\xE5\x9C\xA8\xE7\xAA\x97\xE8\xBE\xB9\xE7\x9D\xA1\xE8\xA7\x89\xE3\x80\x82",
            "\xE7\x8C\xAB\xE5\x9C\xA8\xE7\xAA\x97\xE8\xBE\xB9", "Noto Sans CJK SC"},
        TLanguageCase{"Japanese", "ja",
                      "\xE7\x8C\xAB\xE3\x81\x8C\xE7\xAA\x93\xE3\x81\xA7\xE5\xAF\x9D\xE3\x81\xA6\xE3"
                      "\x81\x84\xE3\x82\x8B\xE3\x80\x82",
                      "\xE7\x8C\xAB\xE3\x81\x8C\xE7\xAA\x93", "Noto Sans CJK JP"},
        TLanguageCase{"Korean", "ko",
                      "\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4\xEA\xB0\x80 \xEC\x9E\x90\xEA\xB3\xA0 "
                      "\xEC\x9E\x88\xEB\x8B\xA4.",
                      "\xEA\xB3\xA0\xEC\x96\x91\xEC\x9D\xB4\xEA\xB0\x80", "Noto Sans CJK KR"}),
    [](const ::testing::TestParamInfo<TLanguageCase>& info) {
      return std::string(info.param.Name);
    });

// The lines of the book that hold items, page by page.
std::vector<const LineSpec*> TextLines(const BookSpec& book) {
  std::vector<const LineSpec*> out;
  for (const PageSpec& page : book.Pages)
    for (const LineSpec& line : page.Lines)
      if (!line.Items.empty()) out.push_back(&line);
  return out;
}

int ShapedWidth(const std::string& word, const char* language) {
  TShaper shaper;
  shaper.SetLanguage(language);
  return shaper.Shape(TShapeFace{"Liberation Serif", 12, 0}, word).Width;
}

// Where an item of a line shows: the index of the first picture item as
// wide as `width`, or -1.
int ItemOfWidth(const BookSpec& book, const LineSpec& line, int width) {
  for (size_t i = 0; i < line.Items.size(); ++i) {
    const ItemSpec& item = line.Items[i];
    if (item.Style == GlyphStyle && item.Code < book.Images.size() &&
        book.Images[item.Code].Width == width)
      return static_cast<int>(i);
  }
  return -1;
}

const std::string ArabicWords[] = {
    "\xD8\xB3\xD8\xA7\xD8\xB1", "\xD8\xA7\xD9\x84\xD9\x88\xD9\x84\xD8\xAF",
    "\xD8\xA5\xD9\x84\xD9\x89", "\xD8\xA7\xD9\x84\xD8\xA8\xD8\xAD\xD8\xB1",
    "\xD9\x81\xD9\x8A",         "\xD8\xA7\xD9\x84\xD8\xB5\xD8\xA8\xD8\xA7\xD8\xAD"};

// A right-to-left paragraph starts at the column's right edge and its last
// line ends there; an English phrase inside keeps its words' order.
TEST(Bidi, RightToLeftParagraphsStartAtTheRightEdge) {
  REQUIRE_NOTO();
  std::string text = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\xD9\x8B\xD8\xA7";  // the first word
  for (int k = 0; k < 9; ++k)
    for (const std::string& w : ArabicWords) text += " " + w;
  const BookSpec book = TypesetBook(Parse("language: ar\n", text));
  const std::vector<const LineSpec*> lines = TextLines(book);
  ASSERT_GE(lines.size(), 3u);
  // The first line spreads to both edges; its first word is its last item.
  EXPECT_EQ(lines[0]->Align, laJustify);
  const int first = ShapedWidth("\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\xD9\x8B\xD8\xA7", "ar");
  EXPECT_EQ(ItemOfWidth(book, *lines[0], first), static_cast<int>(lines[0]->Items.size()) - 1);
  EXPECT_EQ(lines.back()->Align, laRight);

  const std::string mixed =
      ArabicWords[0] + " " + ArabicWords[1] + " Quillet reads " + ArabicWords[2] + ".";
  const BookSpec two = TypesetBook(Parse("language: ar\n", mixed));
  const std::vector<const LineSpec*> one = TextLines(two);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->Align, laRight);
  const int quillet = ItemOfWidth(two, *one[0], ShapedWidth("Quillet", "ar"));
  const int reads = ItemOfWidth(two, *one[0], ShapedWidth("reads", "ar"));
  ASSERT_GE(quillet, 0);
  ASSERT_GE(reads, 0);
  EXPECT_LT(quillet, reads) << "the English words keep their order, left to right";
  // The Arabic words stand right to left: the first at the right end.
  EXPECT_EQ(ItemOfWidth(two, *one[0], ShapedWidth(ArabicWords[0], "ar")),
            static_cast<int>(one[0]->Items.size()) - 1);
  // A header key sets the direction whatever the text starts with.
  const BookSpec forced = TypesetBook(Parse("direction: rtl\n", "Left words set from the right."));
  EXPECT_EQ(TextLines(forced).front()->Align, laRight);
}

// Chinese: lines break between characters, never before closing
// punctuation, and every line but the last reaches the column's edge.
TEST(Spaceless, ChineseFillsTheColumnAndKeepsPunctuationOffLineStarts) {
  REQUIRE_NOTO();
  const std::string sentence =
      "\xE6\x88\x91\xE4\xBB\xAC\xE5\x9C\xA8\xE6\xB2\xB3\xE8\xBE\xB9\xE6\x95\xA3\xE6\xAD\xA5\xE3\x80"
      "\x81"
      "\xE7\x9C\x8B\xE8\x88\xB9\xE3\x80\x82";  // our own: walking by the river, watching boats
  std::string text;
  for (int k = 0; k < 8; ++k) text += sentence;
  const BookSpec book = TypesetBook(Parse("language: zh-CN\n", text));
  const std::vector<const LineSpec*> lines = TextLines(book);
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i]->Width, 290) << "line " << i;
  EXPECT_LT(lines.back()->Width, 290);
  // Where a line may break: between ideographs, not before the comma or
  // the full stop (nor after the last character, the end).
  const std::vector<bool> allowed = LineBreaks(sentence, "zh");
  for (size_t k = 0; k + 1 < sentence.size(); ++k) {
    if (!allowed[k]) continue;
    const unsigned char next = static_cast<unsigned char>(sentence[k + 1]);
    EXPECT_NE(sentence.compare(k + 1, 3, "\xE3\x80\x81"), 0) << "a break before the comma at " << k;
    EXPECT_NE(sentence.compare(k + 1, 3, "\xE3\x80\x82"), 0)
        << "a break before the full stop at " << k;
    EXPECT_NE(next & 0xC0, 0x80) << "a break inside a character at " << k;
  }
  EXPECT_TRUE(allowed[2]);  // after the first ideograph
}

// A heading in Chinese longer than the column wraps between characters
// (a heading's words are never cut otherwise).
TEST(Spaceless, LongChineseHeadingsWrap) {
  REQUIRE_NOTO();
  std::string title;
  for (int k = 0; k < 3; ++k)
    title += "\xE6\x88\x91\xE4\xBB\xAC\xE5\x9C\xA8\xE6\xB2\xB3\xE8\xBE\xB9\xE6\x95\xA3\xE6\xAD\xA5";
  const BookSpec book = TypesetBook(Parse("language: zh-CN\n", "# " + title + "\n\nText.\n"));
  const std::vector<const LineSpec*> lines = TextLines(book);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0]->Align, laCentre);
  EXPECT_EQ(lines[1]->Align, laCentre);
  for (int i = 0; i < 2; ++i) EXPECT_LE(lines[size_t(i)]->Width, 290);
}

// A word whose marks reach above its face's cell gets a picture as tall
// as its ink (a capital with ring and acute); a word of code page 1252
// keeps the cell.
TEST(Pictures, MarksAboveTheCellAreNotCutOff) {
  const BookSpec book = TypesetBook(Parse("", "\xC7\xBAngstr\xC3\xB6m and Angstrom."));
  const LineSpec& line = *TextLines(book).front();
  const ItemSpec& tall = line.Items.front();
  const ItemSpec& plain = line.Items.back();
  ASSERT_EQ(tall.Style, GlyphStyle);
  EXPECT_GT(book.Images[tall.Code].Ascent, book.Images[plain.Code].Ascent);
  EXPECT_GT(book.Images[tall.Code].Height, book.Images[plain.Code].Height);
  // The top row of the tall picture has ink (the acute).
  const ImageSpec& picture = book.Images[tall.Code];
  int ink = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < picture.Width; ++x)
      ink += (picture.Pixels[size_t(y) * size_t(picture.Width) + size_t(x)] & 0xFF) < 0xC0;
  EXPECT_GT(ink, 0);
}

// German and Polish words break at their own patterns' points.
TEST(Hyphenation, GermanAndPolishUseTheirOwnPatterns) {
  const std::string de = THyphenator::DictionaryFor("de-DE");
  const std::string pl = THyphenator::DictionaryFor("pl");
  if (de.empty() || pl.empty()) GTEST_SKIP() << "hyphen-de or hyphen-pl is not installed";
  std::vector<size_t> points;
  for (const THyphenPoint& p : THyphenator::Shared(de).Points("Donaudampfschifffahrt"))
    points.push_back(p.Offset);
  EXPECT_NE(std::find(points.begin(), points.end(), 5u), points.end()) << "Donau-dampf";
  points.clear();
  // "konstantynopolita\xC5\x84czyk": a point inside, after a letter with a diacritic on the
  // byte after it.
  const std::string word = "\xC5\xBC\xC3\xB3\xC5\x82todzioby";
  for (const THyphenPoint& p : THyphenator::Shared(pl).Points(word)) points.push_back(p.Offset);
  EXPECT_FALSE(points.empty());
  for (size_t p : points)
    EXPECT_NE(static_cast<unsigned char>(word[p]) & 0xC0, 0x80) << "a point inside a character";

  // In a paragraph, the line that needs it breaks there.
  TLayoutSummary summary;
  TCompileOptions options;
  options.Summary = &summary;
  TypesetBook(Parse("language: de-DE\nmargins: 25 25 415 35\n",
                    "Die alte Donaudampfschifffahrtsgesellschaft f\xC3\xA4hrt heute."),
              options);
  EXPECT_GT(summary.HyphenatedLines, 0);
  EXPECT_NE(summary.Hyphenation.find("hyph_de"), std::string::npos) << summary.Hyphenation;
}

// French: the spaces before ? ! : ; and » and after « hold their words
// together (fewer places to break), in French only.
TEST(French, SpacesBeforePunctuationAndInsideGuillemetsDoNotBreak) {
  const std::string text = "Quoi ? Oui ! \xC2\xAB Non \xC2\xBB : fin ; bon.";
  const auto spaces = [&](const char* language) {
    const BookSpec book =
        TypesetBook(Parse(std::string("language: ") + language + "\nhyphenate: no\n", text));
    int n = 0;
    for (const LineSpec* line : TextLines(book))
      for (const ItemSpec& item : line->Items) n += item.Code == 32 || item.Code == 31 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(spaces("en-GB"), 10);
  EXPECT_EQ(spaces("fr-FR"), 4);
}

// An outside link's characters outside ASCII are written percent-encoded.
TEST(Links, OutsideLinksArePercentEncoded) {
  const BookSpec book =
      TypesetBook(Parse("", "A [page](https://example.org/\xC5\xBC\xC3\xB3\xC5\x82w?q=1) here."));
  bool found = false;
  for (const StyleSpec& style : book.Styles)
    found = found || style.Link == "https://example.org/%C5%BC%C3%B3%C5%82w?q=1";
  EXPECT_TRUE(found);
}

// A right-to-left heading shows its first word at the right.
TEST(Bidi, RightToLeftHeadingsReadFromTheRight) {
  REQUIRE_NOTO();
  const BookSpec book =
      TypesetBook(Parse("", "## " + ArabicWords[0] + " " + ArabicWords[1] + "\n\nText.\n"));
  const LineSpec& heading = *TextLines(book).front();
  EXPECT_EQ(heading.Align, laRight);
  ASSERT_EQ(heading.Items.size(), 1u);
  // The heading's picture ends with the first word's own picture.
  const ImageSpec& picture = book.Images[heading.Items[0].Code];
  const TFace face{"Liberation Serif", 13, sfBold};
  TTextPainter painter;
  const int w = painter.Width(face, ArabicWords[0]), h = picture.Height;
  ASSERT_LT(w, picture.Width);
  const std::vector<std::uint32_t> alone =
      painter.Draw(face, ArabicWords[0], 0, 0, 0,
                   std::vector<std::uint32_t>(size_t(w) * size_t(h), 0xFFFFFF), w, h);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      differ += (picture.Pixels[size_t(y) * size_t(picture.Width) + size_t(picture.Width - w + x)] &
                 0xFFFFFF) != (alone[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF);
  EXPECT_EQ(differ, 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", QUILLET_SCRIPTS_FONTS, 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
