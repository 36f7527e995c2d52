// quillet-make's setting: hyphen points, whole-paragraph line breaking, page
// breaks (widows, orphans, headings, the way back), links without holes,
// shaped words.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "gfx/link_map.h"
#include "gfx/text_surface.h"
#include "layout/page_draw.h"
#include "layout/page_model.h"
#include "styles/styles.h"
#include "tests/tools/tools_helpers.h"
#include "tools/make/fit_cut.h"
#include "tools/make/hyphenate.h"
#include "tools/make/linebreak.h"
#include "tools/make/pagebreak.h"
#include "tools/make/shape_memo.h"
#include "tools/make/shaper.h"
#include "tools/make/typeset.h"
#include "tools/render/render.h"

namespace {

using namespace tooltest;

// ---- Hyphen points ------------------------------------------------------------

struct THyphenCase {
  const char* Text;
  std::vector<size_t> Offsets;  // after which byte a break may come
  bool AddHyphen = true;
};

class HyphenTest : public ::testing::TestWithParam<THyphenCase> {
 protected:
  static void SetUpTestSuite() {
    const std::string file = THyphenator::DictionaryFor("en-US");
    ASSERT_FALSE(file.empty()) << "hyphen-en-us is not installed";
    Hyph = new THyphenator(file);
  }
  static void TearDownTestSuite() {
    delete Hyph;
    Hyph = nullptr;
  }
  static THyphenator* Hyph;
};
THyphenator* HyphenTest::Hyph = nullptr;

TEST_P(HyphenTest, FindsThePointsAndKeepsTheMinimums) {
  const THyphenCase& c = GetParam();
  std::vector<size_t> offsets;
  for (const THyphenPoint& p : Hyph->Points(c.Text)) {
    offsets.push_back(p.Offset);
    EXPECT_EQ(p.AddHyphen, c.AddHyphen) << c.Text << " at " << p.Offset;
  }
  EXPECT_EQ(offsets, c.Offsets) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Words, HyphenTest,
    ::testing::Values(THyphenCase{"hyphenation", {2, 6}}, THyphenCase{"information", {2, 5, 7}},
                      THyphenCase{"typesetting", {4, 7}},
                      // Punctuation around the word does not count as letters.
                      THyphenCase{"(paragraph)", {5}},
                      // Short words never break; nor with fewer than 3 letters after.
                      THyphenCase{"every", {2}}, THyphenCase{"table", {2}}, THyphenCase{"book", {}},
                      THyphenCase{"reader", {}}, THyphenCase{"books,", {}},
                      // A word with hyphens breaks after them, adding none.
                      THyphenCase{"first-pair-page", {6, 11}, false},
                      // Soft hyphens are the only points of their word.
                      THyphenCase{"infor\xC2\xADmation", {7}},
                      THyphenCase{"in\xC2\xAD"
                                  "formation",
                                  {4}},
                      THyphenCase{"x\xC2\xAD"
                                  "book",
                                  {}}));

TEST(HyphenFiles, KnownAndUnknownLanguages) {
  EXPECT_NE(THyphenator::DictionaryFor("en-US"), "");
  EXPECT_EQ(THyphenator::DictionaryFor("xx-YY"), "");
  // Without patterns only soft hyphens break.
  THyphenator none;
  EXPECT_TRUE(none.Points("hyphenation").empty());
  EXPECT_EQ(none.Points("hyphen\xC2\xAD"
                        "ation")
                .size(),
            1u);
}

// ---- Line breaking --------------------------------------------------------------

TEST(LineBreak, WholeParagraphBeatsFirstFit) {
  // First fit would take "aaaa bb" (4+1+2+... ) and leave a loose line; the
  // whole-paragraph breaker evens the lines out.
  std::vector<TBreakWord> words;
  for (int w : {30, 30, 30, 60, 30, 30, 30}) words.push_back({w, {}, {}});
  TBreakParams p;
  p.Space = 5;
  p.FirstRoom = p.Room = 100;
  p.Shrink = 0;
  const std::vector<TBreakAt> ends = BreakParagraph(words, p);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].Word, 2u);  // 30 30 30: 100 exactly
  EXPECT_EQ(ends[1].Word, 4u);  // 60 30
  EXPECT_EQ(ends[2].Word, 6u);
}

// A paragraph eight times longer takes about eight times as long, not
// sixty-four: the breaker once counted every line's first candidate from
// the paragraph's start (400,000 words took minutes). Times are the best
// of a few rounds, in the thread's CPU time (a busy machine that preempts
// the test does not count); the bound only a quadratic breaker could fail.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

TEST(LineBreak, TimeIsLinearInTheParagraphsLength) {
  auto paragraph = [](size_t n) {
    std::vector<TBreakWord> words;
    words.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const int w = 20 + static_cast<int>(i * 7 % 40);
      if (i % 3 == 0)
        words.push_back({w, {w / 2 + 3}, {w - w / 2}});
      else
        words.push_back({w, {}, {}});
    }
    return words;
  };
  TBreakParams p;
  p.Space = 5;
  p.Shrink = 1;
  auto best = [&](const std::vector<TBreakWord>& words, int rounds) {
    double fastest = 1e9;
    for (int r = 0; r < rounds; ++r) {
      const double start = ThreadSeconds();
      const std::vector<TBreakAt> ends = BreakParagraph(words, p);
      fastest = std::min(fastest, ThreadSeconds() - start);
      EXPECT_EQ(ends.back().Word, words.size() - 1);
    }
    return fastest;
  };
  const double small = best(paragraph(50000), 3);
  const double large = best(paragraph(400000), 2);
  EXPECT_LT(large, 32 * small) << "50,000 words " << small << " s, 400,000 words " << large << " s";
}

TEST(LineBreak, NeverTooWideAndNoThirdHyphenInARow) {
  // Words that only fit with hyphens: every line would like to end in one.
  std::vector<TBreakWord> words;
  for (int i = 0; i < 40; ++i) words.push_back({50, {22}, {32}});
  TBreakParams p;
  p.Space = 5;
  p.FirstRoom = p.Room = 135;
  p.HyphenPenalty = 0;
  p.DoubleHyphenDemerits = 0;
  const std::vector<TBreakAt> ends = BreakParagraph(words, p);
  int run = 0;
  size_t word = 0;
  int from = -1;
  for (const TBreakAt& e : ends) {
    long width = from >= 0 ? words[word].SuffixWidth[size_t(from)] : 0;
    int pieces = from >= 0 ? 1 : 0;
    for (size_t v = from >= 0 ? word + 1 : word; v <= e.Word; ++v) {
      width += (pieces > 0 ? p.Space : 0) +
               (v == e.Word && e.Point >= 0 ? words[v].PrefixWidth[0] : words[v].Width);
      ++pieces;
    }
    EXPECT_LE(width, p.Room + (pieces - 1) * p.Shrink);
    run = e.Point >= 0 ? run + 1 : 0;
    EXPECT_LE(run, 2);
    word = e.Point >= 0 ? e.Word : e.Word + 1;
    from = e.Point;
  }
  EXPECT_EQ(ends.back(), (TBreakAt{39, -1}));
}

TEST(LineBreak, GapRatioIsTheWidestGap) {
  EXPECT_DOUBLE_EQ(GapRatio(5, 4, 0), 1.0);
  EXPECT_DOUBLE_EQ(GapRatio(5, 4, 12), 1.6);  // 3 px more on each
  EXPECT_DOUBLE_EQ(GapRatio(5, 4, 13), 1.8);  // one gap gets 4
  EXPECT_DOUBLE_EQ(GapRatio(4, 0, 9), 1.0);   // no spaces: nothing stretches
}

// ---- Cutting what is too wide -----------------------------------------------------

// Measuring after every character: what the cut must give.
std::vector<std::string> CutByCharacter(const std::string& text, int limit,
                                        const std::function<int(const std::string&)>& width) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (!pieces.back().empty() && width(pieces.back() + c) > limit) pieces.emplace_back();
    pieces.back().push_back(c);
  }
  return pieces;
}

TEST(CutToFit, TheSamePiecesAsMeasuringEveryCharacter) {
  // Widths as a face gives them: most letters 5, 'm' 9, 'i' 2, a zero-width
  // mark '^', and a kerned pair "AV" 3 narrower than its letters.
  const auto width = [](const std::string& t) {
    int w = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      w += t[i] == 'm' ? 9 : t[i] == 'i' ? 2 : t[i] == '^' ? 0 : t[i] == 'W' ? 40 : 5;
      if (i > 0 && t[i - 1] == 'A' && t[i] == 'V') w -= 3;
    }
    return w;
  };
  std::string mixed;
  for (int i = 0; i < 3000; ++i) mixed += "AVmi^xxW"[(i * 7 + i / 5) % 8];
  const std::vector<std::pair<std::string, int>> cases = {{"", 20},
                                                          {"x", 1},
                                                          {"xxxx", 20},
                                                          {"xxxxx", 20},
                                                          {"WxW", 20},
                                                          {"AVAVAVAV", 14},
                                                          {std::string(4000, 'i'), 61},
                                                          {mixed, 37},
                                                          {mixed, 300},
                                                          {mixed.substr(0, 97), 1}};
  for (const auto& [text, limit] : cases) {
    SCOPED_TRACE(text.substr(0, 20) + " at " + std::to_string(limit));
    int calls = 0;
    const auto counted = [&](const std::string& t) { return ++calls, width(t); };
    EXPECT_EQ(CutToFit(text, limit, counted), CutByCharacter(text, limit, width));
    // Pieces of dozens of characters take a few measurements each, not one
    // a character.
    if (text.size() > 1000 && limit > 50) {
      EXPECT_LT(calls, int(text.size()) / 4);
    }
  }
}

// ---- Page breaking -------------------------------------------------------------------

TEST(PageBreak, BacksUpToAnAllowedBreakAndSnapsToTheGrid) {
  // Top 0, limit 100, grid 20: four body lines fit (0..80, the fifth would
  // end at 100). A paragraph of three lines that keep together starts on
  // the fourth line: it moves to the next page whole.
  auto body = [](bool keep) { return TFlowLine{20, true, false, false, false, keep}; };
  const TFlowLine gap{7, false, true, true, false, false};
  std::vector<TFlowLine> lines = {body(false), body(false), gap,
                                  body(true),  body(true),  body(false)};
  TFlowPages pages = BreakPages(lines, 0, 100, 20);
  ASSERT_EQ(pages.Pages.size(), 2u);
  EXPECT_EQ(pages.Pages[0], (std::vector<size_t>{0, 1, 2}));
  // The gap is dropped at the top of the new page; the lines fill it.
  EXPECT_EQ(pages.Pages[1], (std::vector<size_t>{3, 4, 5}));
  EXPECT_EQ(pages.Pad[3], 0);
  // On one page, the line after the gap snaps to the grid: 40 + 7 -> 60.
  pages = BreakPages(lines, 0, 1000, 20);
  ASSERT_EQ(pages.Pages.size(), 1u);
  EXPECT_EQ(pages.Pad[3], 13);
  // A forced break; a chain longer than a page breaks where it is full.
  lines = {body(true),
           body(true),
           body(true),
           body(true),
           body(true),
           body(false),
           TFlowLine{0, false, false, false, true, false},
           body(false)};
  pages = BreakPages(lines, 0, 100, 20);
  ASSERT_EQ(pages.Pages.size(), 3u);
  EXPECT_EQ(pages.Pages[0].size(), 4u);
  EXPECT_EQ(pages.Pages[1], (std::vector<size_t>{4, 5}));
  EXPECT_EQ(pages.Pages[2], (std::vector<size_t>{7}));
}

// A gap below a grid line that shifts the grid: the lines after it keep
// its offset, until a line off the grid brings the grid back.
TEST(PageBreak, ASmallParagraphSpaceMovesTheGrid) {
  const TFlowLine body{20, true, false, false, false, false};
  TFlowLine gap{7, false, true, true, false, false};
  gap.Shifts = true;
  const TFlowLine heading{15, false, false, false, false, false};
  const std::vector<TFlowLine> lines = {body, gap, body, body, heading, body, gap, body};
  const TFlowPages pages = BreakPages(lines, 0, 1000, 20);
  // Tops: 0, gap, 27, 47, heading 67..82, 100 (on the grid again), gap, 127.
  EXPECT_EQ(pages.Pad, (std::vector<int>{0, 0, 0, 0, 0, 18, 0, 0}));
  std::vector<TFlowLine> plain = lines;
  plain[1].Shifts = plain[6].Shifts = false;
  // Without the shift the line after each gap snaps to the grid: 27 -> 40,
  // 95 -> 100, 127 -> 140.
  EXPECT_EQ(BreakPages(plain, 0, 1000, 20).Pad, (std::vector<int>{0, 0, 13, 0, 0, 5, 0, 13}));
}

// A page that turns ends a line early rather than in a hyphen; a page
// facing another keeps the hyphen, and so does a page that may not end
// earlier.
TEST(PageBreak, NoHyphenWhereThePageTurns) {
  auto body = [](bool hyphen, bool keep = false) {
    return TFlowLine{20, true, false, false, false, keep, hyphen};
  };
  // Four lines fit; the fourth ends in a hyphen.
  const std::vector<TFlowLine> lines = {body(false), body(false), body(false),
                                        body(true),  body(false), body(false)};
  const std::vector<bool> turns = {true}, faces = {false, true};
  EXPECT_EQ(BreakPages(lines, 0, 100, 20, &turns).Pages[0].size(), 3u);
  EXPECT_EQ(BreakPages(lines, 0, 100, 20, &faces).Pages[0].size(), 4u);
  EXPECT_EQ(BreakPages(lines, 0, 100, 20).Pages[0].size(), 4u);
  // The third line keeps with the hyphenated one: the page stays full.
  std::vector<TFlowLine> kept = lines;
  kept[2].KeepWithNext = true;
  EXPECT_EQ(BreakPages(kept, 0, 100, 20, &turns).Pages[0].size(), 4u);
}

// Notes go to the foot of the page whose line calls them, under a rule; a
// note longer than the room left is split and goes on at the next page's
// foot, where a call waits until it is done; notes still going on at a
// forced break get a page of their own before it.
TEST(PageBreak, FootnotesStandOnTheirCallersPage) {
  // Top 0, limit 101, grid 20, rule 10: five body lines fill a page.
  auto body = [](std::vector<size_t> notes = {}) {
    TFlowLine l{20, true, false, false, false, false};
    l.Notes = std::move(notes);
    return l;
  };
  auto note = [](size_t lines) {
    return std::vector<TFlowLine>(lines, TFlowLine{20, true, false, false, false, false});
  };
  TFlowNotes notes;
  notes.Rule = 10;
  notes.Lines = {note(1), note(6), note(1)};
  const auto feet = [](const TFlowPages& pages) {
    std::string out;
    for (const std::vector<TNotePiece>& foot : pages.Foot) {
      for (const TNotePiece& p : foot)
        out += std::to_string(p.Note) + ":" + std::to_string(p.From) + "-" + std::to_string(p.To) +
               " ";
      out += "| ";
    }
    return out;
  };
  // Page 0: three lines, the rule and note 0 (90 px). Page 1: line 4 and
  // two lines of the long note 1; line 5's call waits. Page 2: the rest of
  // note 1 (uncapped: the next line calls a note). Page 3: the rest.
  std::vector<TFlowLine> lines = {body(),    body({0}), body(), body(),
                                  body({1}), body({2}), body(), body()};
  TFlowPages pages = BreakPages(lines, 0, 101, 20, nullptr, &notes);
  EXPECT_EQ(pages.Pages, (std::vector<std::vector<size_t>>{{0, 1, 2}, {3, 4}, {}, {5, 6, 7}}));
  EXPECT_EQ(feet(pages), "0:0-1 | 1:0-2 | 1:2-6 | 2:0-1 | ");
  // Text without a call goes on beside a continued note, which takes at
  // most half the page.
  lines[5].Notes.clear();
  pages = BreakPages(lines, 0, 101, 20, nullptr, &notes);
  EXPECT_EQ(pages.Pages, (std::vector<std::vector<size_t>>{{0, 1, 2}, {3, 4}, {5, 6}, {7}}));
  EXPECT_EQ(feet(pages), "0:0-1 | 1:0-2 | 1:2-4 | 1:4-6 | ");
  // A forced break after a call: the note's rest gets a page before it.
  lines = {body(), body({1}), TFlowLine{0, false, false, false, true, false}, body()};
  pages = BreakPages(lines, 0, 101, 20, nullptr, &notes);
  EXPECT_EQ(pages.Pages, (std::vector<std::vector<size_t>>{{0, 1}, {}, {3}}));
  EXPECT_EQ(feet(pages), "1:0-2 | 1:2-6 | | ");
}

// ---- Shaping ----------------------------------------------------------------------

TEST(Shaping, KernedPairsAreNarrowerThanUnshaped) {
  TShaper shaper;
  for (const char* pair : {"AV", "To", "Te", "Wa"}) {
    const TShapeFace face{"Liberation Serif", 24, 0};
    EXPECT_LT(shaper.Shape(face, pair).Width, shaper.Shape(face, pair, false).Width) << pair;
  }
  // Unshaped, every character is one glyph at the sum of the advances.
  const TShapedRun plain = shaper.Shape(TShapeFace{"Liberation Serif", 24, 0}, "office", false);
  EXPECT_EQ(plain.Glyphs.size(), 6u);
  EXPECT_GT(plain.Width, 0);
}

// ---- Books ------------------------------------------------------------------------

std::string Paragraph(int words, const std::string& word) {
  std::string s;
  for (int i = 0; i < words; ++i) s += (i ? " " : "") + word + std::to_string(i % 7);
  return s;
}

class SettingTest : public ScratchTest {
 protected:
  BookSpec Compile(const std::string& body, const std::string& header = std::string()) {
    WriteText(Path("b.qlt"), "title: Setting\n" + header + "---\n" + body);
    TCompileOptions options;
    options.Summary = &Summary;
    options.Placed = &Placed;
    return TypesetBook(ParseSourceFile(Path("b.qlt")), options);
  }
  TLayoutSummary Summary;
  std::vector<TPlacedLine> Placed;
};

// Paragraphs of many lengths between headings: no page starts with a
// paragraph's last line alone or ends with its first line alone, no page
// ends with a heading, and the way back stays with the text before it.
TEST_F(SettingTest, NoWidowsOrphansOrHeadingsLastOnAPage) {
  std::string body;
  for (int chapter = 0; chapter < 3; ++chapter) {
    body += "# Chapter " + std::to_string(chapter) + "\n\n";
    for (int k = 1; k <= 14; ++k) {
      if (k % 4 == 0) body += "## Section " + std::to_string(k) + "\n\n";
      body += Paragraph(k * 5 + chapter, "word") + "\n\n";
    }
    body += "[Back to the start](#top)\n\n\\pagebreak\n";
  }
  body = "{#top}\n" + body;
  Compile(body);
  ASSERT_FALSE(Placed.empty());
  int pageBreaks = 0;
  for (size_t i = 0; i + 1 < Placed.size(); ++i) {
    const TPlacedLine& a = Placed[i];
    const TPlacedLine& b = Placed[i + 1];
    if (a.Page == b.Page) continue;
    SCOPED_TRACE("page " + std::to_string(a.Page) + " to " + std::to_string(b.Page));
    ++pageBreaks;
    EXPECT_FALSE(a.Heading) << "a heading last on a page";
    if (a.Block == b.Block) {
      EXPECT_GE(a.Line + 1, 2) << "one line alone before the break";
      EXPECT_GE(b.Lines - b.Line, 2) << "one line alone after the break";
    }
  }
  EXPECT_GT(pageBreaks, 6);
  // Each way back shares its page with the paragraph before it.
  int backs = 0;
  for (size_t i = 1; i < Placed.size(); ++i) {
    const bool chapterEnd = i + 1 == Placed.size() || Placed[i + 1].Page != Placed[i].Page;
    if (Placed[i].Lines == 1 && !Placed[i].Heading && chapterEnd) {
      ++backs;
      EXPECT_EQ(Placed[i - 1].Page, Placed[i].Page)
          << "a way back alone at the top of page " << Placed[i].Page;
    }
  }
  EXPECT_GE(backs, 3);
}

// The sample book, a long justified text: the figures the compiler's
// summary reports.
TEST_F(SettingTest, GapsOfTheSampleBook) {
  TCompileOptions options;
  options.Summary = &Summary;
  TypesetBook(ParseSourceFile(std::string(QUILLET_BINARY_DIR) + "/sample/guide.qlt"), options);
  ASSERT_GT(Summary.JustifiedLines, 300);
  EXPECT_LE(Summary.LargestGap, WorstGap);
  EXPECT_GE(double(Summary.WithinLoose) / Summary.JustifiedLines, 0.95);
  EXPECT_GT(Summary.HyphenatedLines, 0);
}

TEST_F(SettingTest, HyphenationOff) {
  std::string body;
  for (int p = 0; p < 6; ++p)
    body +=
        "Internationalisation characteristically demonstrates extraordinary typographical "
        "considerations, notwithstanding comprehensive representations of incomprehensibilities "
        "and disproportionately administrative responsibilities.\n\n";
  Compile(body);
  EXPECT_GT(Summary.HyphenatedLines, 0);
  Compile(body, "hyphenate: no\n");
  EXPECT_EQ(Summary.HyphenatedLines, 0);
  // Link text and headings are never hyphenated.
  std::string links;
  for (int p = 0; p < 6; ++p)
    links +=
        "# Internationalisation characteristically demonstrates\n\n[Internationalisation "
        "characteristically demonstrates extraordinary typographical considerations](#t).\n\n";
  Compile(links + "{#t}\n");
  EXPECT_EQ(Summary.HyphenatedLines, 0);
}

TEST_F(SettingTest, ALanguageWithoutPatternsSetsWithoutHyphens) {
  Compile("Text.\n", "language: xx-YY\n");
  EXPECT_NE(Summary.Hyphenation.find("soft hyphens only (no patterns for xx-YY"), std::string::npos)
      << Summary.Hyphenation;
}

// Links and their spaces, drawn by the reader's own code into a link map:
// along the baseline the link's area has no holes, and running text has no
// gap before the punctuation after a page number.
class LinkAreaTest : public SettingTest {
 protected:
  void TearDown() override {
    Surface.reset();
    if (Book) Book->Clear();
    SettingTest::TearDown();
  }
  std::vector<std::uint8_t> Bytes;
  std::unique_ptr<TBook> Book;
  std::unique_ptr<TSurface> Surface;
};

TEST_F(LinkAreaTest, ALinkIsOneContinuousArea) {
  const BookSpec spec = Compile(
      "Here is [a link of several words that runs on across the line](#end) and then "
      "plain words, with page {page:end}, and more.\n\n\\pagebreak\nThe end. {#end}\n");
  Bytes = WriteBook(spec);
  Book = std::make_unique<TBook>();
  LoadBookFrom(*Book,
               std::make_unique<TPtrFile>(Bytes.data(), static_cast<std::int32_t>(Bytes.size())),
               nullptr);
  Surface = std::make_unique<TSurface>(Book->Header.BookWidth, Book->Header.BookHeight);
  T2D map(Book->Header.BookWidth, Book->Header.BookHeight);
  Surface->LinkMap = &map;
  TPage& page = *Book->Pages[0];
  LoadPage(page, *Book->Source);
  TPageDrawer(*Surface, Book->Tables)
      .DrawPageLines(Book->Header.LeftMargin, Book->Header.TopMargin, page, 0,
                     Book->Header.BottomMargin, Book->ColumnWidth());
  auto linkAt = [&](int x, int y) -> std::string {
    const auto* item = reinterpret_cast<const TViewItem*>(map.Get(x, y));
    return item ? Book->Tables.Styles.Get(item->Style)->Link : std::string("-");
  };
  // Walk each line's middle row: the link's pixels form one run per line.
  int y = Book->Header.TopMargin, linkedLines = 0;
  for (auto& line : page.Lines) {
    const int row = y + line->Ascent - 4;
    int runs = 0;
    bool in = false;
    for (int x = 0; x < Book->Header.BookWidth; ++x) {
      const bool link = linkAt(x, row) == "#end";
      if (link && !in) ++runs;
      in = link;
    }
    if (runs > 0) ++linkedLines;
    EXPECT_LE(runs, line.get() == page.Lines.front().get() ? 1 : 2)
        << "a hole in the link at y " << row;
    y += line->Height;
  }
  EXPECT_GE(linkedLines, 2);
}

// A page number in running text is a picture as wide as its digits, with
// the punctuation after it straight after it.
TEST_F(SettingTest, PageNumbersInRunningTextLeaveNoGap) {
  const BookSpec spec =
      Compile("See page {page:end}, and then {page:end}.\n\n\\pagebreak\nThe end. {#end}\n");
  const std::uint32_t key = 0xFFFFFF;  // the default transparent colour
  int checked = 0;
  for (const LineSpec& l : spec.Pages[0].Lines)
    for (size_t i = 0; i + 1 < l.Items.size(); ++i) {
      if (spec.Styles[l.Items[i].Style].Link != "#end") continue;
      const ImageSpec& number = spec.Images[l.Items[i].Code];
      // Ink reaches the picture's right edge: no room left after the digits.
      int right = -1;
      for (int y = 0; y < number.Height; ++y)
        for (int x = 0; x < number.Width; ++x)
          if (number.Pixels[size_t(y) * size_t(number.Width) + size_t(x)] != key)
            right = std::max(right, x);
      EXPECT_GE(right, number.Width - 2);
      // The next item is the punctuation's picture, not a space.
      EXPECT_EQ(l.Items[i + 1].Style, GlyphStyle);
      ++checked;
    }
  EXPECT_EQ(checked, 2);
}

// ---- CommonMark ---------------------------------------------------------------------

const char* const NestedSource =
    "Before the list.\n\n"
    "- The first item of the list, with words enough to wrap onto a second line here.\n"
    "- The second item\n"
    "  1. Nested one, also long enough that it has to wrap inside its deeper indent.\n"
    "  2. Nested two\n"
    "- The third item\n\n"
    "> A quoted paragraph that is long enough to wrap across the lines of the quote, "
    "indented on both sides.\n\n"
    "    code  kept   as it is\n"
    "    and a second line\n\n"
    "After *all*, `inline code` and [a link](#top).{#top}\n";

TEST(CommonMark, ListsQuotesAndCodeBecomeBlocks) {
  const TDocument doc = ParseSource(std::string("title: T\n---\n") + NestedSource, "t.qlt", ".");
  std::vector<std::string> seen;
  for (const TBlock& b : doc.Blocks) {
    std::string what = b.What == TBlock::Kind::Paragraph ? "p"
                       : b.What == TBlock::Kind::Code    ? "code"
                                                         : "?";
    what += " " + std::to_string(b.Indent) + "/" + std::to_string(b.RightIndent);
    if (!b.Marker.empty()) what += " " + b.Marker;
    if (b.Tight) what += " tight";
    seen.push_back(what);
  }
  const std::vector<std::string> expected = {
      "p 0/0",           "p 22/0 \u2022",   "p 22/0 \u2022 tight",
      "p 44/0 1. tight", "p 44/0 2. tight", "p 22/0 \u2022 tight",
      "p 22/22",         "code 0/0",        "p 0/0"};
  EXPECT_EQ(seen, expected);
  ASSERT_EQ(doc.Blocks[7].CodeLines.size(), 2u);
  EXPECT_EQ(doc.Blocks[7].CodeLines[0], "code  kept   as it is");
  // Inline code is its own face; emphasis and links come from the tree.
  const TBlock& last = doc.Blocks.back();
  bool code = false, italic = false, link = false;
  for (const TSpan& sp : last.Spans) {
    code = code || (sp.Code && sp.Text == "inline");
    italic = italic || (sp.Text == "all," && (sp.Flags & emItalic)) ||
             (sp.Text == "all" && (sp.Flags & emItalic));
    link = link || sp.Link == "#top";
  }
  EXPECT_TRUE(code);
  EXPECT_TRUE(italic);
  EXPECT_TRUE(link);
}

TEST(CommonMark, TheLanguagesAdditionsAndEscapes) {
  const TDocument doc = ParseSource(
      "title: T\n---\n// a comment\n# Title {#t}\n\nSee \\{page:t\\} and \\\\pagebreak, {page:t}.\n"
      "\\align center\nCentred.\n",
      "t.qlt", ".");
  ASSERT_EQ(doc.Blocks.size(), 3u);
  EXPECT_EQ(doc.Blocks[0].Anchors, std::vector<std::string>{"t"});
  std::string text;
  int refs = 0;
  for (const TSpan& sp : doc.Blocks[1].Spans) {
    if (sp.What == TSpan::Kind::Text) text += sp.Text + "|";
    refs += sp.What == TSpan::Kind::PageRef ? 1 : 0;
  }
  EXPECT_EQ(text, "See|{page:t}|and|\\pagebreak,|.|");
  EXPECT_EQ(refs, 1);
  EXPECT_EQ(doc.Blocks[2].Align, TAlign::Centre);
}

// ---- Shaped runs kept between books ---------------------------------------------

// A memo that lasts across books gives every book the bytes it has without
// one: whatever order the books come in, however full the memo (one slot
// taken in turn by every run, room too small for most words, room for all),
// and for runs shaped with and without features (code, plain and styled
// faces, sizes the line fitting tries).
TEST(ShapeMemo, BooksAreTheSameWithAndWithoutIt) {
  const std::vector<std::string> sources = {
      std::string("title: A\n---\n") + NestedSource,
      "title: B\nfont-size: 9\n---\n# Heading *slanted* and **bold**\n\n"
      "Words that wrap: " +
          Paragraph(60, "office") +
          " AVAST To Te Wa.\n\n"
          "    code AV To\n",
      "title: C\nfont-size: 14\n---\nA supercalifragilisticexpialidocious-ly long word and "
      "office fluff waffle, then `code` and [a link](#x).{#x}\n\nPage {page:x}.\n",
      std::string("title: A\n---\n") + NestedSource,  // again, now found in the memo
  };
  std::vector<std::vector<std::uint8_t>> alone;
  for (const std::string& src : sources)
    alone.push_back(WriteBook(TypesetBook(ParseSource(src, "m.qlt", "."))));
  struct TSize {
    size_t Slots, Room;
  };
  for (const TSize size : {TSize{1, 64}, TSize{16, 4}, TSize{4096, 64}}) {
    TShapeMemo memo(size.Slots, size.Room);
    TCompileOptions options;
    options.Shapes = &memo;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t k = 0; k < sources.size(); ++k) {
        const size_t i = pass ? sources.size() - 1 - k : k;
        EXPECT_EQ(WriteBook(TypesetBook(ParseSource(sources[i], "m.qlt", "."), options)), alone[i])
            << "source " << i << ", pass " << pass << ", " << size.Slots << " slots of "
            << size.Room;
      }
  }
}

// A run is kept only when it fits the room, and a slot holds the latest run;
// keeping hands out the kept copy (the shaper returns it), or null.
TEST(ShapeMemo, KeepsWhatFitsAndTheLatest) {
  TShaper shaper;
  const TShapeFace face{"Liberation Serif", 12, 0};
  const TShapedRun office = shaper.Shape(face, "office"), avast = shaper.Shape(face, "AVAST");
  TShapeMemo memo(1, 16);  // the face name just fits
  const TShapedRun* kept = memo.Keep(face, "office", true, office);
  ASSERT_NE(memo.Find(face, "office", true), nullptr);
  EXPECT_EQ(kept, memo.Find(face, "office", true));
  EXPECT_EQ(memo.Find(face, "office", true)->Width, office.Width);
  EXPECT_EQ(memo.Find(face, "office", false), nullptr);
  EXPECT_EQ(memo.Find(TShapeFace{"Liberation Serif", 13, 0}, "office", true), nullptr);
  EXPECT_EQ(memo.Find(TShapeFace{"Liberation Serif", 12, 1}, "office", true), nullptr);
  EXPECT_EQ(memo.Keep(face, "officers' offices", true, shaper.Shape(face, "officers' offices")),
            nullptr);  // too long
  EXPECT_NE(memo.Find(face, "office", true), nullptr);
  memo.Keep(face, "AVAST", true, avast);
  EXPECT_EQ(memo.Find(face, "office", true), nullptr);
  ASSERT_NE(memo.Find(face, "AVAST", true), nullptr);
  EXPECT_EQ(memo.Find(face, "AVAST", true)->Glyphs.size(), avast.Glyphs.size());
}

// Drawn by the reader: the bullets and numbers hang left of their items'
// text, the nested list further right, the quote indented on both sides.
TEST_F(SettingTest, NestedListAndQuoteAreRendered) {
  const BookSpec spec = Compile(NestedSource);
  WriteBytes(Path("n.book"), WriteBook(spec));
  TBookRenderer renderer(Path("n.book"));
  const TRenderedView view = renderer.Render(0);
  const int x0 = spec.Header.LeftMargin;
  // The compiled book's lines of page 0 that are not gaps, in the order of Placed.
  std::vector<std::pair<int, const LineSpec*>> lines;  // top, line
  int y = spec.Header.TopMargin;
  for (const LineSpec& l : spec.Pages[0].Lines) {
    if (!(l.Items.empty() && l.Descent == 0)) lines.push_back({y, &l});
    y += l.Height;
  }
  auto inkIn = [&](int top, int height, int left, int right) {
    int first = -1;
    for (int yy = top; yy < top + height; ++yy)
      for (int xx = left; xx < right; ++xx) {
        const std::uint32_t px = view.Pixels[size_t(yy) * size_t(view.Width) + size_t(xx)];
        const int luma = int((px >> 16) & 0xFF) + int((px >> 8) & 0xFF) + int(px & 0xFF);
        if (luma < 3 * 140 && (first < 0 || xx < first)) first = xx;
      }
    return first;
  };
  int items = 0, quoteLines = 0;
  const TDocument doc = ParseSourceFile(Path("b.qlt"));
  for (size_t i = 0; i < lines.size() && i < Placed.size(); ++i) {
    const TPlacedLine& p = Placed[i];
    const auto [top, line] = lines[i];
    const TBlock& b = doc.Blocks[static_cast<size_t>(p.Block)];
    if (!b.Marker.empty() && p.Line == 0) {
      ++items;
      // The marker's ink lies in the hanging room, the text starts at the indent.
      EXPECT_GE(inkIn(top, line->Height, x0 + b.Indent - NestIndent, x0 + b.Indent), 0)
          << "no marker, block " << p.Block;
      EXPECT_EQ(inkIn(top, line->Height, x0, x0 + b.Indent - NestIndent), -1);
    }
    if (b.RightIndent > 0) {
      ++quoteLines;
      EXPECT_EQ(line->RightIndent, NestIndent);
      // Left of its text only the quote's rule, six pixels in.
      EXPECT_EQ(inkIn(top, line->Height, x0, x0 + NestIndent), x0 + 6) << "no quote rule";
      EXPECT_EQ(inkIn(top, line->Height, x0 + 7, x0 + NestIndent), -1)
          << "quote ink left of its indent";
      EXPECT_GE(inkIn(top, line->Height, x0 + NestIndent, x0 + NestIndent + 12), 0)
          << "no text at the indent";
    }
  }
  EXPECT_EQ(items, 5);
  EXPECT_GE(quoteLines, 2);
}

}  // namespace
