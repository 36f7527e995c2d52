// Markdown files as authors write them: no header, front matter, CommonMark's
// own rules for stars, links and HTML, heading anchors, smart punctuation.
// Each case is read as the compiler reads it and set as a book; what the
// book holds is written out as text and compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "styles/styles.h"
#include "tests/tools/tools_helpers.h"
#include "tools/make/heading_anchors.h"
#include "tools/make/markup.h"
#include "tools/make/typeset.h"

namespace {

using namespace tooltest;

// Spans as text: words joined by spaces, a line break as " | ", a linked
// word as word@link, struck words as ~word~, bold as *word*, a superscript
// as ^text, a subscript as _text.
std::string SpansText(const std::vector<TSpan>& spans) {
  std::string out;
  for (const TSpan& s : spans) {
    switch (s.What) {
      case TSpan::Kind::Space: out += ' '; break;
      case TSpan::Kind::Break: out += " | "; break;
      case TSpan::Kind::Anchor: out += "{#" + s.Text + "}"; break;
      case TSpan::Kind::Picture:
        out += "[" + std::filesystem::path(s.Text).filename().string() + "]" +
               (s.Link.empty() ? "" : "@" + s.Link);
        break;
      default: {
        const std::string mark = (s.Flags & emStrike) ? "~" : (s.Flags & emBold) ? "*" : "";
        out += (s.Script > 0   ? "^"
                : s.Script < 0 ? "_"
                               : "") +
               mark + s.Text + mark + (s.Link.empty() ? "" : "@" + s.Link);
      }
    }
  }
  return out;
}

// The blocks as lines: "# " for a heading (with " {#a}" per anchor), "! "
// for a picture, "---" a thematic break, a table's rows as "|a|b|" with
// "=" for its column alignments (l, r, c), a list item's marker before its
// text as "(marker) ", else a paragraph.
std::string Outline(const TDocument& doc) {
  std::string out;
  for (const TBlock& b : doc.Blocks) {
    if (b.What == TBlock::Kind::Heading) out += "# ";
    if (b.What == TBlock::Kind::Picture) out += "! ";
    if (b.What == TBlock::Kind::Rule) out += "---";
    if (!b.Marker.empty()) out += "(" + b.Marker + ") ";
    if (b.What == TBlock::Kind::Table) {
      out += "=";
      for (TAlign a : b.Columns) out += a == TAlign::Right ? 'r' : a == TAlign::Centre ? 'c' : 'l';
      for (const auto& row : b.Cells) {
        out += "\n|";
        for (const auto& cell : row) out += SpansText(cell) + "|";
      }
    }
    out += SpansText(b.Spans);
    for (const std::string& a : b.Anchors) out += " {#" + a + "}";
    out += "\n";
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

struct TMarkdownCase {
  const char* Name;
  const char* File;
  std::string Source;
  std::string Outline;   // what the book holds (UTF-8)
  std::string Warnings;  // every warning, one a line
  std::string Title = "";
};

class MarkdownTest : public ScratchTest, public ::testing::WithParamInterface<TMarkdownCase> {};

TEST_P(MarkdownTest, IsSetAsCommonMarkSaysAndWarnsWhereTheBookDiffers) {
  const TMarkdownCase& c = GetParam();
  SmallPictures(Dir);
  const TDocument doc = ParseSource(c.Source, c.File, Dir);
  EXPECT_EQ(Outline(doc), c.Outline);
  EXPECT_EQ(Joined(doc.Warnings), c.Warnings);
  if (!c.Title.empty()) {
    EXPECT_EQ(doc.Settings.Title, c.Title);
  }
  // The book holds it: every link leads somewhere, nothing is refused.
  EXPECT_NO_THROW(TypesetBook(doc));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MarkdownTest,
    ::testing::Values(
        TMarkdownCase{"NoHeader", "trip.md", "# My Trip\n\nWe go.\n", "# My Trip\nWe go.\n", "",
                      "My Trip"},
        TMarkdownCase{"NoHeaderNoHeadingTakesTheFileName", "notes.md", "Just a line.\n",
                      "Just a line.\n", "", "notes"},
        TMarkdownCase{"NoHeaderInABookLanguageFile", "plain.qlt", "Words: and more.\n\nText.\n",
                      "Words: and more.\nText.\n", "", "plain"},
        TMarkdownCase{"FrontMatter", "front.md",
                      "---\ntitle: \"My Little Book\"\nauthor:\n  - Me\n  - You\nlang: "
                      "en-US\ndate: 2024-05-01\n"
                      "tags: [a, b]\n---\n# Hello\n\nText.\n",
                      "# Hello\nText.\n",
                      "front.md:8: warning: front matter: the key \"tags\" means nothing to the "
                      "book and is left out\n",
                      "My Little Book"},
        TMarkdownCase{"FrontMatterWithBookKeys", "keys.md",
                      "---\ntitle: 'It''s mine'\nfont-size: 13\n...\nText.\n", "Text.\n", "",
                      "It's mine"},
        TMarkdownCase{"SmartPunctuation", "smart.md", "\"Yes\" -- it's 'so'... done --- now\n",
                      "\u201CYes\u201D \u2013 it\u2019s \u2018so\u2019\u2026 done \u2014 now\n",
                      ""},
        TMarkdownCase{"UnmatchedStarsAreStars", "stars.md", "2 * 3 = 6 and *open and _under\n",
                      "2 * 3 = 6 and *open and _under\n", ""},
        TMarkdownCase{"BracesAndBackslashesAreText", "text.md",
                      "{not an anchor} in C:\\Users\\me\n\n\\chapter One\n",
                      "{not an anchor} in C:\\Users\\me\n\\chapter One\n", ""},
        TMarkdownCase{
            "HeadingAnchorsBySlug", "slug.md",
            "# Things to Pack!\n\nSee [the list](#things-to-pack) and "
            "[again](#things-to-pack-1).\n\n"
            "# Things to Pack\n\n## Not linked\n",
            "# Things to Pack! {#things-to-pack}\nSee the@#things-to-pack list@#things-to-pack and "
            "again@#things-to-pack-1.\n# Things to Pack {#things-to-pack-1}\n# Not linked\n",
            ""},
        TMarkdownCase{"LinkToAHeadingOutsideAscii", "ete.md",
                      "# \u00C9t\u00E9\n\nSee [it](#\u00E9t\u00E9).\n",
                      "# \u00C9t\u00E9 {#%C3%A9t%C3%A9}\nSee it@#%C3%A9t%C3%A9.\n", "",
                      "\xC9t\xE9"},  // the header's title in code page 1252
        TMarkdownCase{"HeadingOutsideTheCodePageLeavesTheFileNameTitle", "delta.md",
                      "# \u0394\u03AD\u03BB\u03C4\u03B1\n", "# \u0394\u03AD\u03BB\u03C4\u03B1\n",
                      "", "delta"},
        TMarkdownCase{"WrittenAnchorWinsOverSlug", "own.md", "# Intro {#intro}\n\n[Up](#intro)\n",
                      "# Intro {#intro}\nUp@#intro\n", ""},
        TMarkdownCase{"LinksTheBookCannotFollow", "links.md",
                      "[A](other.md), [B](/url), [C](ftp://x/y), [D](), [E](#gone) and "
                      "[F](https://example.org).\n",
                      "A, B, C, D, E and F@https://example.org.\n",
                      "links.md:1: warning: the link \"other.md\" is not one a book can follow "
                      "(#anchor, http, https, "
                      "mailto); its text is set without it\n"
                      "links.md:1: warning: the link \"/url\" is not one a book can follow "
                      "(#anchor, http, https, "
                      "mailto); its text is set without it\n"
                      "links.md:1: warning: the link \"ftp://x/y\" is not one a book can follow "
                      "(#anchor, http, https, "
                      "mailto); its text is set without it\n"
                      "links.md:1: warning: the link \"\" is not one a book can follow (#anchor, "
                      "http, https, "
                      "mailto); its text is set without it\n"
                      "links.md:1: warning: the link \"#gone\" leads to no anchor of the book; its "
                      "text is set "
                      "without it\n"},
        TMarkdownCase{"InlineHtml", "html.md",
                      "One <!-- hidden --> <span class=\"x\">two</span><br>three <br/> four\n",
                      "One two | three | four\n",
                      "html.md:1: warning: the HTML tag <span> is left out (its text is kept)\n"},
        TMarkdownCase{
            "HtmlBlocks", "block.md",
            "<!-- a comment -->\n\n<div align=\"center\">\n<b>Bold</b> &amp; "
            "<i>more</i>\n</div>\n\n"
            "<script>var x = 1;</script>\n\nAfter.\n",
            "Bold & more\nAfter.\n",
            "block.md:3: warning: the HTML <div>, <b>, <i> is left out (its text is kept)\n"
            "block.md:7: warning: the HTML <script> is left out (its text is kept)\n"},
        TMarkdownCase{"EmptyHeadingAndHeadingThatIsALink", "heads.md",
                      "#\n\n## [Home](https://example.org)\n\nText.\n", "# Home\nText.\n",
                      "heads.md:3: warning: a heading is not a link: its text is set, the link "
                      "\"https://example.org\" left out\n"},
        TMarkdownCase{
            "PicturesInASentence", "pic.md",
            "See ![the map](picture.png) here, [linked ![x](picture.png)](https://example.org), "
            "and ![a badge](https://example.org/badge.png).\n",
            "See [picture.png] here, linked@https://example.org [picture.png]@https://example.org, "
            "and a badge.\n",
            "pic.md:1: warning: the picture \"https://example.org/badge.png\" is on the web, not "
            "in the "
            "book: its description is set in its place\n"},
        TMarkdownCase{"Table", "table.md",
                      "| Item | Count |  |\n|:--|--:|:-:|\n| Tent | 1 | ~~big~~ |\n| Pegs |\n",
                      "=lrc\n|*Item*|*Count*||\n|Tent|1|~big~|\n|Pegs|||\n", ""},
        TMarkdownCase{"StrikethroughAndAutolinks", "gfm.md",
                      "~~old~~ new at www.example.org or me@example.org\n",
                      "~old~ new at www.example.org@http://www.example.org or "
                      "me@example.org@mailto:me@example.org\n",
                      ""},
        TMarkdownCase{"TaskList", "tasks.md", "- [ ] pack\n- [x] buy\n- plain\n",
                      "([ ]) pack\n([x]) buy\n(\u2022) plain\n", ""},
        TMarkdownCase{
            "FootnotesAtTheChapterEnd", "notes.md",
            "# One\n\nA call.[^a] Again.[^a] Other.[^b]\n\n[^a]: First note.\n[^b]: Second.\n\n"
            "# Two\n\nLater.[^c]\n\n[^c]: Third.\n",
            "# One\nA call.{#fnref-1}[1]@#fn-1 Again.{#fnref-1-2}[1]@#fn-1 "
            "Other.{#fnref-2}[2]@#fn-2\n"
            "{#fn-1}[1]@#fnref-1 First note.\n{#fn-2}[2]@#fnref-2 Second.\n"
            "# Two\nLater.{#fnref-3}[3]@#fn-3\n{#fn-3}[3]@#fnref-3 Third.\n",
            ""},
        TMarkdownCase{"SuperscriptAndSubscript", "sup.md",
                      "E = mc<sup>2</sup>, H<sub>2</sub>O and <sup>open\n\nNext <b>x</b>.\n",
                      "E = mc^2, H_2O and ^open\nNext x.\n",
                      "sup.md:3: warning: the HTML tag <b> is left out (its text is kept)\n"},
        TMarkdownCase{"ThematicBreak", "rule.md", "Before.\n\n***\n\nAfter.\n",
                      "Before.\n---\nAfter.\n", ""},
        TMarkdownCase{"BookLanguageFileNamedMd", "book.md",
                      "title: Mine\n---\nA *star and [x](a.md).\n", "A *star and x.\n",
                      "book.md:3: warning: the link \"a.md\" is not one a book can follow "
                      "(#anchor, http, https, "
                      "mailto); its text is set without it\n",
                      "Mine"}),
    [](const ::testing::TestParamInfo<TMarkdownCase>& info) {
      return std::string(info.param.Name);
    });

// What stays an error says where, and the book language's own files keep
// their stricter rules.
struct TRefusedCase {
  const char* Name;
  const char* File;
  std::string Source;
  int Line;
  const char* Message;
};

class MarkdownRefusalTest : public ScratchTest,
                            public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(MarkdownRefusalTest, SaysFileAndLine) {
  const TRefusedCase& c = GetParam();
  try {
    ParseSource(c.Source, c.File, Dir);
    ADD_FAILURE() << "no error";
  } catch (const TSourceError& e) {
    EXPECT_EQ(e.Pos.Line, c.Line) << e.what();
    EXPECT_NE(e.Message.find(c.Message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MarkdownRefusalTest,
    ::testing::Values(
        TRefusedCase{"FrontMatterLineOfNoKey", "a.md",
                     "---\ntitle: X\nthis is not yaml\n---\nText.\n", 3,
                     "is not a \"key: value\" line"},
        TRefusedCase{"FrontMatterNotClosed", "a.md", "---\ntitle: X\n\nText.\n", 1, "not closed"},
        TRefusedCase{"FrontMatterQuoteNotClosed", "a.md", "---\ntitle: \"X\n---\n", 2,
                     "not closed"},
        TRefusedCase{"FrontMatterBadValue", "a.md", "---\nfont-size: big\n---\n", 2,
                     "not a whole number"},
        TRefusedCase{"BookLanguageStar", "a.qlt", "title: X\n---\nA *star.\n", 3, "not closed"},
        TRefusedCase{"BookLanguageHtml", "a.qlt", "title: X\n---\nA <b>b</b>.\n", 3, "HTML"},
        TRefusedCase{"BookLanguageMisspeltKey", "a.qlt", "titel: X\n---\nText.\n", 1,
                     "unknown header key"}),
    [](const ::testing::TestParamInfo<TRefusedCase>& info) {
      return std::string(info.param.Name);
    });

TEST(HeadingSlug, FollowsGitHubsRule) {
  EXPECT_EQ(HeadingSlug("Things to Pack!"), "things-to-pack");
  EXPECT_EQ(HeadingSlug("C++ & you: a_b-c"), "c--you-a_b-c");
  // Letters of every script kept, lower case, written as a link's target
  // is (percent-encoded UTF-8); typographic quotes dropped.
  EXPECT_EQ(HeadingSlug("\u00C9t\u00E9 \u201Cquoted\u201D"), "%C3%A9t%C3%A9-quoted");
  EXPECT_EQ(HeadingSlug("\u0394\u03AD\u03BB\u03C4\u03B1 \u0416"),
            "%CE%B4%CE%AD%CE%BB%CF%84%CE%B1-%D0%B6");
  EXPECT_EQ(HeadingSlug("\u4E2D\u6587\u3002"), "%E4%B8%AD%E6%96%87");
}

// What the book draws, read from its pictures.
class MarkdownPictureTest : public ScratchTest {
 protected:
  void Set(const std::string& source) {
    Book = TypesetBook(ParseSource(source, "pictures.md", Dir));
  }
  const ImageSpec& Image(const ItemSpec& item) const { return Book.Images.at(item.Code); }
  static bool Ink(std::uint32_t px) { return px != 0xFFFFFF; }
  // The longest run of ink along a row of the picture.
  static int LongestRow(const ImageSpec& im) {
    int best = 0;
    for (int y = 0; y < im.Height; ++y)
      for (int x = 0, run = 0; x < im.Width; ++x) {
        run = Ink(im.Pixels[size_t(y) * size_t(im.Width) + size_t(x)]) ? run + 1 : 0;
        best = std::max(best, run);
      }
    return best;
  }
  BookSpec Book;
};

// Every number of a long list shows whole: its picture starts with a
// column of paper (nothing cut off at the left) and the line stays in
// the column.
TEST_F(MarkdownPictureTest, ListNumbersOneToOneHundredTwentyAllShow) {
  std::string source = "# List\n\n";
  for (int i = 1; i <= 120; ++i) source += std::to_string(i) + ". item\n";
  source += "\n- [x] done\n";
  Set(source);
  int markers = 0;
  for (const PageSpec& page : Book.Pages)
    for (const LineSpec& line : page.Lines) {
      if (line.Items.size() < 2 || line.Items[0].Style != GlyphStyle) continue;
      const ImageSpec& marker = Image(line.Items[0]);
      bool leftPaper = true, ink = false;
      for (int y = 0; y < marker.Height; ++y)
        leftPaper = leftPaper && !Ink(marker.Pixels[size_t(y) * size_t(marker.Width)]);
      for (std::uint32_t px : marker.Pixels) ink = ink || Ink(px);
      EXPECT_TRUE(leftPaper && ink) << "marker " << markers + 1;
      EXPECT_GE(line.LeftIndent, 0);
      ++markers;
    }
  EXPECT_EQ(markers, 121);
}

// A thematic break draws our ornament; a table's header is set apart by a
// hairline as wide as the table.
TEST_F(MarkdownPictureTest, ThematicBreakAndTableRuleShow) {
  Set("Before.\n\n***\n\n| a | b |\n|---|---|\n| one | two |\n");
  int ornaments = 0, hairlines = 0;
  for (const PageSpec& page : Book.Pages)
    for (const LineSpec& line : page.Lines) {
      if (line.Items.size() != 1) continue;
      const ImageSpec& im = Image(line.Items[0]);
      if (im.Height > 1 && LongestRow(im) >= 30) ++ornaments;
      if (im.Height == 1 && LongestRow(im) == im.Width && im.Width > 20) ++hairlines;
    }
  EXPECT_EQ(ornaments, 1);
  EXPECT_EQ(hairlines, 1);
}

// A word wider than the column is hyphenated by its language's patterns and
// starts beside the words before it; every line stays in the column.
TEST_F(MarkdownPictureTest, LongWordsAreHyphenatedBesideTheWordsBeforeThem) {
  const struct {
    const char* Language;
    std::string Text;
  } cases[] = {
      {"en-US",
       "The word pneumonoultramicroscopicsilicovolcanoconiosis names a lung disease and is long, "
       "and more "
       "words follow it."},
      {"de-DE",
       "Das Wort Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4nsm\xC3\xBCtzenabzeichenhalter "
       "ist lang, "
       "und danach folgen noch mehr W\xC3\xB6rter."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    Set(std::string("---\nlanguage: ") + c.Language + "\n---\n" + c.Text + "\n");
    ASSERT_FALSE(Book.Pages.empty());
    const std::vector<LineSpec>& lines = Book.Pages[0].Lines;
    ASSERT_GE(lines.size(), 3u);
    // Three words and two spaces at least: the long word's first part
    // shares the line with the words before it.
    EXPECT_GE(lines[0].Items.size(), 5u);
    for (const LineSpec& l : lines) EXPECT_LE(l.Width, 290);
  }
}

// A word of three lines or more is broken at its hyphenation points as
// often as it needs, every line but its last ending in a hyphen, and its
// first piece beside the words before it.
TEST_F(MarkdownPictureTest, AWordOfThreeLinesIsBrokenTwice) {
  TLayoutSummary summary;
  TCompileOptions options;
  options.Summary = &summary;
  Book = TypesetBook(
      ParseSource("---\nlanguage: de-DE\n---\nDas Wort "
                  "Donaudampfschifffahrtsgesellschaftskapit\xC3\xA4nsm\xC3\xBCtzenabzeichenhalter"
                  "versicherungsvertragsbedingungen ist lang.\n",
                  "long.md", Dir),
      options);
  ASSERT_FALSE(Book.Pages.empty());
  int lines = 0;
  for (const LineSpec& l : Book.Pages[0].Lines) {
    if (l.Items.empty()) continue;
    EXPECT_LE(l.Width, 290);
    ++lines;
  }
  EXPECT_GE(lines, 3);
  EXPECT_GE(summary.HyphenatedLines, 2);  // broken twice at its points, not cut into pieces
  EXPECT_GE(Book.Pages[0].Lines[0].Items.size(), 5u);
}

// A picture inside a sentence stands on the line, scaled to the text's
// height: the line is a body line (on the grid) and holds the picture.
TEST_F(MarkdownPictureTest, PictureInASentenceIsScaledToTheLine) {
  SmallPictures(Dir);  // picture.png: 60 x 40
  Set("A disc ![disc](picture.png) in the line.\n");
  ASSERT_FALSE(Book.Pages.empty());
  const LineSpec& line = Book.Pages[0].Lines.at(0);
  bool found = false;
  for (const ItemSpec& item : line.Items) {
    if (item.Style != PictureStyle) continue;
    const ImageSpec& im = Image(item);
    EXPECT_LT(im.Height, 40);
    EXPECT_LE(im.Height, line.Ascent);
    EXPECT_NEAR(im.Width * 40.0 / 60, im.Height, 1.0);  // the shape kept
    found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_GE(line.Items.size(), 5u);  // words and spaces beside it
}

// A block quote keeps its room on both sides and has a hairline down its
// left, unbroken past its paragraph breaks; a nested quote adds its own.
TEST_F(MarkdownPictureTest, BlockQuotesHaveARuleDownTheirLeft) {
  Set("Plain.\n\n> One.\n>\n> Two.\n>\n> > Inner.\n\nPlain again.\n");
  ASSERT_FALSE(Book.Pages.empty());
  // Per text line: the x of each rule in its first picture (a column of
  // ink at least the line's height), "^" where it reaches up past the line.
  std::vector<std::string> found;
  for (const LineSpec& line : Book.Pages[0].Lines) {
    if (line.Items.empty()) continue;
    const ImageSpec& first = Image(line.Items[0]);
    std::string rules;
    int count = 0;
    for (int x = 0; x < first.Width; ++x) {
      int ink = 0;
      for (int y = 0; y < first.Height; ++y)
        ink += Ink(first.Pixels[size_t(y) * size_t(first.Width) + size_t(x)]);
      if (ink < line.Height) continue;
      rules += std::to_string(line.LeftIndent + x) + (ink > line.Height ? "^ " : " ");
      ++count;
    }
    if (count > 0) {
      EXPECT_EQ(line.LeftIndent + first.Width, count * NestIndent);  // the text where it was
      EXPECT_EQ(line.RightIndent, count * NestIndent);
    }
    found.push_back(rules);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"", "6 ", "6^ ", "6^ 28 ", ""}));
}

// A page that turns does not end in a hyphen, even where its page rules
// let it end no earlier: the paragraph is broken again without that
// hyphen. Long words in many paragraphs make such pages likely.
TEST_F(MarkdownPictureTest, NoHyphenEndsAPageThatTurns) {
  std::string source;
  for (int k = 0; k < 90; ++k) {
    for (int s = 0; s < 3; ++s)
      source +=
          "Considerable administrative responsibilities accompanied extraordinary "
          "international negotiations " +
          std::to_string(k * 3 + s) + " again. ";
    source += "\n\n";
  }
  TLayoutSummary summary;
  TCompileOptions options;
  options.Summary = &summary;
  Book = TypesetBook(ParseSource(source, "turns.md", Dir), options);
  EXPECT_GT(summary.Pages, 20);
  EXPECT_GT(summary.HyphenatedLines, 100);
  EXPECT_EQ(summary.TurningHyphens, 0);
}

// paragraph-space shows below a grid line too: the second paragraph starts
// that much lower than with none, and a space of a grid line or more keeps
// it on the grid.
TEST_F(MarkdownPictureTest, ParagraphSpaceShowsBelowAGridLine) {
  const auto secondTop = [&](int space) {
    Set("---\nparagraph-space: " + std::to_string(space) + "\n---\nOne.\n\nTwo.\n");
    int y = 0, tops = 0, second = -1;
    for (const LineSpec& line : Book.Pages.at(0).Lines) {
      if (!line.Items.empty() && ++tops == 2) second = y;
      y += line.Height;
    }
    return second;
  };
  const int none = secondTop(0), grid = none;  // a grid line below the first
  EXPECT_EQ(secondTop(3), none + 3);
  EXPECT_EQ(secondTop(9), none + 9);
  EXPECT_EQ(secondTop(grid), none + grid);
  EXPECT_EQ(secondTop(grid + 1), none + 2 * grid);
}

// Superscripts stand higher and subscripts lower than the text beside
// them, in smaller type, and the line keeps the grid height.
TEST_F(MarkdownPictureTest, SuperscriptAndSubscriptAreRaisedAndLowered) {
  Set("2<sup>2</sup> 2<sub>2</sub>\n\nplain\n");
  ASSERT_FALSE(Book.Pages.empty());
  const std::vector<LineSpec>& lines = Book.Pages[0].Lines;
  ASSERT_GE(lines.size(), 2u);
  // The ink's top and bottom rows, counted from the baseline (down: > 0).
  const auto ink = [&](const ItemSpec& item) {
    const ImageSpec& im = Image(item);
    int first = im.Height, last = -1;
    for (int y = 0; y < im.Height; ++y)
      for (int x = 0; x < im.Width; ++x)
        if (Ink(im.Pixels[size_t(y) * size_t(im.Width) + size_t(x)])) {
          first = std::min(first, y);
          last = std::max(last, y);
        }
    return std::pair<int, int>(first - im.Ascent, last - im.Ascent);
  };
  std::vector<std::pair<int, int>> digits;
  for (const ItemSpec& item : lines[0].Items)
    if (item.Style == GlyphStyle) digits.push_back(ink(item));
  ASSERT_EQ(digits.size(), 4u);  // 2, raised 2, 2, lowered 2
  const auto [top, bottom] = digits[0];
  EXPECT_EQ(digits[2], digits[0]);
  EXPECT_LE(digits[1].second, bottom - 3);  // raised
  EXPECT_GT(digits[1].first, top - 3);
  EXPECT_GE(digits[3].second, bottom + 1);                                           // lowered
  for (int k : {1, 3}) EXPECT_LT(digits[k].second - digits[k].first, bottom - top);  // smaller
  EXPECT_EQ(lines[0].Ascent, lines.back().Ascent);                                   // "plain"
  EXPECT_EQ(lines[0].Descent, lines.back().Descent);
}

// Footnotes stand at the foot of the page that calls them, under a short
// rule, linked both ways; a note longer than a page goes on at the next
// page's foot; every line of every note is set once, and no page holds
// more than its text area.
TEST_F(MarkdownPictureTest, FootnotesStandAtTheFootOfTheirCallersPage) {
  const auto paragraph = [](int k, const std::string& call) {
    std::string text;
    for (int s = 0; s < 4; ++s)
      text += "The path by the river turns " + std::to_string(k * 4 + s) +
              " times before the old mill. ";
    return text + "Then it ends." + call + "\n\n";
  };
  std::string source = "# Walks\n\n" + paragraph(0, "[^short]");
  for (int k = 1; k < 6; ++k) source += paragraph(k, k == 4 ? "[^long]" : "");
  source += paragraph(6, "[^after]") + paragraph(7, "") + "[^short]: A short note.\n\n[^long]: ";
  for (int s = 0; s < 30; ++s)
    source += "A long note says " + std::to_string(s) + " things at length. ";
  source += "\n\n[^after]: The last note.\n";
  const TDocument doc = ParseSource(source, "notes.md", Dir);
  std::vector<TPlacedLine> placed;
  TCompileOptions options;
  options.Placed = &placed;
  Book = TypesetBook(doc, options);

  std::map<std::string, int> page;
  for (const AnchorSpec& a : Book.Anchors) page[a.Name] = a.Page;
  for (const char* n : {"1", "2", "3"}) {
    EXPECT_EQ(page.at(std::string("fn-") + n), page.at(std::string("fnref-") + n)) << "note " << n;
  }
  // On each page the notes' lines follow the text's; each line once.
  std::map<int, std::set<int>> seen;  // block: its lines
  std::map<int, std::set<int>> notePages;
  int lastPage = -1;
  bool inFoot = false;
  for (const TPlacedLine& l : placed) {
    const bool note = doc.Blocks.at(size_t(l.Block)).Note > 0;
    if (l.Page != lastPage) inFoot = false;
    lastPage = l.Page;
    EXPECT_FALSE(inFoot && !note) << "text under the notes on page " << l.Page;
    inFoot = inFoot || note;
    EXPECT_TRUE(seen[l.Block].insert(l.Line).second) << "block " << l.Block << " line " << l.Line;
    if (note) notePages[doc.Blocks.at(size_t(l.Block)).Note].insert(l.Page);
  }
  for (const auto& [block, lines] : seen) {
    const auto found = std::find_if(placed.begin(), placed.end(),
                                    [&](const TPlacedLine& l) { return l.Block == block; });
    EXPECT_EQ(int(lines.size()), found->Lines) << "block " << block;
  }
  EXPECT_GE(notePages[2].size(), 2u);  // the long note goes on over a page
  // A short rule over each foot; no page overflows.
  const int area = 450 - 35 - 25;
  int rules = 0;
  for (const PageSpec& p : Book.Pages) {
    int height = 0;
    for (const LineSpec& line : p.Lines) {
      height += line.Height;
      if (line.Items.size() == 1 && Image(line.Items[0]).Height == 1 &&
          Image(line.Items[0]).Width == 290 / 4)
        ++rules;
    }
    EXPECT_LT(height, area);
  }
  std::set<int> feet;
  for (const auto& [n, pages] : notePages) feet.insert(pages.begin(), pages.end());
  EXPECT_EQ(rules, int(feet.size()));
}

// The compiler writes the book and prints the warnings with their places.
TEST_F(ScratchTest, CompilerPrintsMarkdownWarningsAndWrites) {
  WriteText(Path("plain.md"), "# Plain\n\nA [link](elsewhere.md).\n");
  const TRun run = RunTool("quillet-make", {"plain.md", "-o", "plain.book"});
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_NE(run.Output.find("plain.md:3: warning: the link \"elsewhere.md\""), std::string::npos)
      << run.Output;
  EXPECT_TRUE(std::filesystem::exists(Path("plain.book")));
}

}  // namespace
