// The book compiler's typesetter, shared by the files that make it up
// (typeset.cpp: preparation and the passes; typeset_blocks.cpp: pictures,
// boxes and blocks; typeset_paragraphs.cpp: words, line breaking and
// paragraphs; typeset_pages.cpp: pages, placing and the summary). Not for
// use outside tools/make: TypesetBook (typeset.h) is the interface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/page_model.h"
#include "tools/make/bidi.h"
#include "tools/make/bookparts.h"
#include "tools/make/hyphenate.h"
#include "tools/make/linebreak.h"
#include "tools/make/pagebreak.h"
#include "tools/make/painter.h"
#include "tools/make/picture_encoder.h"
#include "tools/make/typeset.h"

namespace typeset_detail {

// What few boxes have: kept apart, so that the boxes of a long book's
// words stay small. Copied with the box that holds it.
struct TBoxExtra {
  // A picture drawn once its place on the page is known; with a key, drawn
  // once for every box of that key.
  std::function<ImageSpec(int page, int x, int top)> Paint;
  std::string Key;
  std::string Link;  // spaces: the link they carry
};

class TBoxExtraHolder {
 public:
  TBoxExtraHolder() = default;
  TBoxExtraHolder(const TBoxExtraHolder& other)
      : Extra(other.Extra ? std::make_unique<TBoxExtra>(*other.Extra) : nullptr) {}
  TBoxExtraHolder(TBoxExtraHolder&&) noexcept = default;
  TBoxExtraHolder& operator=(const TBoxExtraHolder& other) {
    return *this = TBoxExtraHolder(other);
  }
  TBoxExtraHolder& operator=(TBoxExtraHolder&&) noexcept = default;

  TBoxExtra& Made() {
    if (!Extra) Extra = std::make_unique<TBoxExtra>();
    return *Extra;
  }
  const TBoxExtra* Get() const { return Extra.get(); }

 private:
  std::unique_ptr<TBoxExtra> Extra;
};

// One item on its way to a line.
struct TBox {
  std::uint16_t Code = 0, Style = 0;
  int Width = 0, Ascent = 0, Below = 0;
  bool Stretch = false;   // a space the reader widens (code 32)
  bool RefRight = false;  // a page number's digits end at the box's right edge
  int Word = -1;          // a word's picture: its number in the word table
  int RefAnchor = -1;     // a page-number picture of this anchor's page
  TBoxExtraHolder Extra;

  TBoxExtra& More() { return Extra.Made(); }
  const std::string& Link() const {
    static const std::string none;
    return Extra.Get() ? Extra.Get()->Link : none;
  }
};

struct TOutLine {
  std::vector<TBox> Boxes;
  std::uint8_t Align = laLeft;
  int LeftIndent = 0, RightIndent = 0;
  int Ascent = 0, Descent = 0;
  int Gap = 0;             // > 0: a blank line this high
  bool Droppable = false;  // a gap that is left out at the top of a page
  bool Shifts = false;     // a gap the grid moves by (TFlowLine::Shifts)
  bool KeepWithNext = false;
  bool Grid = false;  // a body line: its top sits on the baseline grid
  int Pad = 0;        // room added above it to reach the grid (pagination)
  bool Cover = false;
  bool Break = false;  // a page break, not a line
  bool Hyphenated = false;
  double Ratio = 0;  // justified lines: the widest gap in natural spaces
  int Block = -1;    // the source block it comes from
  int LineOfBlock = 0, LinesOfBlock = 1;
  bool Heading = false;
  std::vector<std::string> Anchors;
  std::vector<int> Notes;  // footnotes first called in it, set at its page's foot
  // A paragraph line ending in a hyphen: its block, its run's first word,
  // and the break (from the run's start), for re-breaking the run.
  const TBlock* HyphenBlock = nullptr;
  size_t HyphenRun = 0;
  TBreakAt HyphenAt;
  // Block quotes: each rule (its Indent the rule's x), the first box their picture.
  std::vector<TQuoteRule> QuoteRules;
  TSourcePos Pos;

  int Width() const {
    int w = 0;
    for (const TBox& b : Boxes) w += b.Width;
    return w;
  }
  int Height() const { return Gap > 0 ? Gap : Ascent + Descent; }
};

// The page breaker's view of a line.
inline TFlowLine FlowOf(const TOutLine& l) {
  return {l.Height(), l.Grid,         l.Gap > 0,    l.Droppable,
          l.Break,    l.KeepWithNext, l.Hyphenated, l.Shifts};
}

// A run of text in one face and link inside a word, or a page reference.
struct TPart {
  TFace Face;
  std::string Text;  // code page 1252, soft hyphens kept
  std::uint32_t Colour = 0;
  std::string Link;
  int RefAnchor = -1;  // a page reference: the anchor
  // A picture inside a sentence, scaled to the line (typeset_inline_pictures.cpp).
  std::shared_ptr<const TRgbaPicture> Picture;
  int Raise = 0;  // pixels its baseline stands above the line's (below: < 0)
};

// A place to break a word: in part Part.
struct TWordPoint {
  size_t Part = 0;
  THyphenPoint At;
};

// A word: parts with no space between them, and the anchors set in it.
struct TWord {
  std::vector<TPart> Parts;
  std::vector<TWordPoint> Points;
  std::vector<std::string> Anchors;
  bool FillBefore = false;  // \fill stands between this word and the one before
  bool BreakAfter = false;  // a line break follows this word
  const std::string& FirstLink() const { return Parts.front().Link; }
  const std::string& LastLink() const { return Parts.back().Link; }
};

// A run of a paragraph without spaces between its words that no line may
// break inside (typeset_spaceless.cpp): pieces of text spans (each in one
// face and link) and page references, and the anchors set before it.
struct TCluster {
  struct TPiece {
    const TSpan* Span = nullptr;
    std::string Text;  // the piece of the span's text (soft hyphens out)
    int RefAnchor = -1;
    std::shared_ptr<const TRgbaPicture> Picture;  // a picture in the sentence
  };
  std::vector<TPiece> Pieces;
  std::vector<std::string> Anchors;
  bool SpaceBefore = false;  // a written space stands between it and the one before
  bool BreakAfter = false;   // a line break follows it
  int Width = 0;
};

// A word with more break points than this breaks once at most (its middle
// pieces are measured, n * n of them at worst).
inline constexpr size_t MostPointsBroken = 128;

// Pixels a space may lose when a justified line must shrink.
inline constexpr int MaxShrink = 2;

inline std::string Hex(std::uint32_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int shift = 20; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 15]);
  return s;
}

class TTypesetter {
 public:
  // With spent, a document the typesetter may take the text of each block
  // from once it is set for good (the document is not used afterwards).
  TTypesetter(const TDocument& doc, const TCompileOptions& options, TDocument* spent = nullptr)
      : Doc(doc), Settings(doc.Settings), Options(options), Spent(spent) {
    if (Options.Streams) Encoder = std::make_unique<TPictureEncoder>(*Options.Streams);
    Painter.Shaper().UseMemo(Options.Shapes);
  }
  BookSpec Run();

 private:
  // typeset.cpp: preparation
  [[noreturn]] void Fail(const TSourcePos& pos, const std::string& message) const;
  TRgbaPicture LoadPicture(const std::string& path, const TSourcePos& pos) const;
  void Prepare();
  void ChooseSpaces();
  void PrepareHyphenation();
  void StartStream();
  BookHeaderSpec MakeHeader() const;
  void CheckHeader() const;
  void CollectAnchors();
  void CheckLink(const std::string& link, const TSourcePos& pos) const;

  // typeset_coverage.cpp: every character has a face that draws it
  void CheckCoverage();
  void CheckText(const TFace& face, const std::string& text, const TSourcePos& pos,
                 std::map<std::string, int>& fallbacks);

  // typeset_blocks.cpp: pictures, boxes and blocks
  static ImageSpec Opaque(std::vector<std::uint32_t> pixels, int w, int h, int ascent);
  ImageSpec TextPicture(const TFace& face, const TFaceMetrics& m, const std::string& text,
                        std::uint32_t colour, int raise = 0);
  TBox WordBox(const TFace& face, const std::string& text, std::uint32_t colour,
               const std::string& link, int raise = 0);
  int ScriptRaise(const TSpan& s);  // a superscript's or subscript's shift, within the grid line
  TBox SpaceBox(bool stretch, const std::string& link = std::string());
  TBox RefBox(int anchor, bool right);
  ImageSpec NumberPicture(const std::string& digits, int width, bool right);
  TBox FillerBox(int width, const std::string& link);
  TBox Hairline(int width, int ascent) const;  // in the text colour, one pixel high
  void Resolve(TBox& b);
  bool GrowPageNumbers();
  void NumberLines(size_t from, int block);
  void Block(const TBlock& b, bool beforeBreak);
  void AddGap(int pixels, const TSourcePos& pos, bool shifts = false);
  void ParagraphGap(const TSourcePos& pos);
  void AddLine(TOutLine line);
  void KeepWithPrevious();
  void FlushPendingAnchors();
  static void Measure(TOutLine& line, int leading);
  void OnGrid(TOutLine& line) const;

  // typeset_paragraphs.cpp: words, line breaking, paragraphs
  // The block's words and their bidirectional levels (kept for the passes).
  const std::vector<TWord>& Words(const TBlock& b, bool hyphenate,
                                  const TBidiLevels** levels = nullptr);
  std::vector<TWord> MakeWords(const TBlock& b, bool hyphenate);
  const std::vector<THyphenPoint>& HyphenPoints(const std::string& text);
  int RefAnchorOf(const TSpan& s);
  std::vector<std::string> SplitToFit(const TFace& face, const std::string& text);
  // typeset_long_words.cpp: where a word wider than the column may break
  bool FitsInLines(const TFace& face, const std::string& text,
                   const std::vector<THyphenPoint>& points);
  const std::vector<THyphenPoint>* LongWordPoints(const TFace& face, const std::string& text);
  std::vector<THyphenPoint> LetterPoints;  // LongWordPoints' when the patterns do not do
  const std::string& PieceText(const TWord& w, size_t part, int from, int to);
  void PieceBoxes(const TWord& w, int from, int to, bool rightRefs, std::vector<TBox>& out);
  int PieceWidth(const TWord& w, int from, int to);
  TBreakWord BreakWordOf(const TWord& w);
  int InnerRoom(const TBlock& b);
  // typeset_lists.cpp: the room of list markers
  int MarkerRoom(const std::string& markers);
  int IndentOf(const TBlock& b);
  int ListRoom(const TBlock& b, size_t lists);  // beyond NestIndent, of the first `lists` lists
  // typeset_quotes.cpp: the rules of block quotes
  void AddQuoteRules(TOutLine& line, const TBlock& b);
  void QuoteRulePaint(TOutLine& line, const std::vector<TQuoteRule>& above, int reach);
  int HangOf(const TBlock& b);
  TOutLine BlockLine(const TBlock& b, std::uint8_t align);  // a line in the block's room
  TBox MarkerBox(const std::string& marker, int room);
  void Paragraph(const TBlock& b, bool beforeBreak);
  const std::vector<TBreakAt>& RunBreaks(const TBlock& b, const std::vector<TWord>& words,
                                         size_t start, size_t stop, int firstIndent);
  void RunLines(const TBlock& b, const std::vector<TWord>& words, const TBidiLevels& bidi,
                size_t start, size_t stop, const std::vector<TBreakAt>& ends, int firstIndent,
                std::vector<TOutLine>& lines);
  static bool IsOneLink(const std::vector<TWord>& words);
  void AddParagraphLine(const TBlock& b, TOutLine line, size_t i, size_t n, bool rtl);
  // typeset_spaceless.cpp: paragraphs of scripts without spaces between words
  static bool IsSpaceless(const TBlock& b);
  void SpacelessParagraph(const TBlock& b);
  std::vector<TCluster> Clusters(const TBlock& b);
  std::vector<TCluster> Measured(std::vector<TCluster> clusters, int room);
  TOutLine SpacelessLine(const TBlock& b, const std::vector<TCluster>& clusters, size_t first,
                         size_t end, int extra);
  // The face a span of running text is set in.
  TFace SpanFace(const TSpan& s) const {
    TFace face = s.Code ? CodeFace() : Body;
    if (!s.Code) face.Flags = s.Flags;
    // Superscripts and subscripts: about seven tenths of the size.
    if (s.Script != 0) face.Size = std::max(4, static_cast<int>(face.Size * 7 + 5) / 10);
    return face;
  }
  void CodeBlock(const TBlock& b);
  TBox CodeLineBox(const TFace& face, const std::string& text, int width);  // typeset_code.cpp
  // typeset_inline_pictures.cpp
  std::shared_ptr<const TRgbaPicture> InlinePicture(const TSpan& s);
  TBox InlinePictureBox(const TPart& part);
  std::map<std::string, std::shared_ptr<const TRgbaPicture>> InlinePictures;  // by file, scaled
  void Narrow(TOutLine& line, int pixels);
  static void ShowInOrder(TOutLine& line, const std::vector<std::uint8_t>& levels);
  void Entry(const TBlock& b, const std::vector<TWord>& words);
  void Heading(const TBlock& b);
  TFace HeadingFace(int level) const;
  bool OrderHeading(std::vector<std::vector<TTextPiece>>& lines);
  TFace CodeFace() const { return TFace{Settings.CodeFont, std::max(4, Settings.FontSize - 1), 0}; }
  void Picture(const TBlock& b, bool beforeBreak);
  void Table(const TBlock& b);  // typeset_table.cpp
  void Rule(const TBlock& b);   // typeset_rule.cpp: a thematic break

  // typeset_notes.cpp: footnotes at the foot of the page that calls them
  void NoteBlock(size_t block);
  void CallNotes(TOutLine& line);
  TFlowNotes FlowNotes(std::vector<TFlowLine>& flow);
  void SetFeet(const TFlowPages& pages);
  TOutLine NoteRule();
  std::map<std::string, int> NoteOfCall;           // the anchor of a note's first call: the note
  std::map<int, std::vector<TOutLine>> NoteLines;  // by note: its lines, set apart from the body
  std::set<int> NotesCalled;                       // notes some line calls (this pass)
  std::vector<std::vector<std::pair<int, size_t>>>
      NoteSource;        // per flow note, per line: note, line
  size_t BodyLines = 0;  // Stream's lines before the feet were added to it

  // typeset_pages.cpp: pages, placing, summary, the book
  bool Turns(size_t page) const;                    // the last page the reader shows at once
  const TOutLine* LastTextLine(size_t page) const;  // its footnotes apart; null: none
  bool ForbidTurningHyphens();
  // Hyphens no run may break at (block, run's first word, word, point):
  // they ended a page that turns, where the page could not end earlier.
  std::set<std::tuple<const TBlock*, size_t, size_t, int>> NoHyphen;
  void Paginate();
  void NoteAnchorPages();
  void Place();
  void Summarise();
  BookSpec Finish();

  const TDocument& Doc;
  const TBookSettings& Settings;  // the document's
  const TCompileOptions& Options;
  TDocument* Spent;  // Doc itself, when its blocks' text may go once set
  void Spend(size_t block);
  TPageGeometry Geometry;
  BookHeaderSpec Header;
  TTextPainter Painter;
  TFace Body;
  TFaceMetrics BodyMetrics;
  int SpaceWidth = 0;
  int GridAscent = 0, GridDescent = 0, Grid = 0;
  int SpacePoints = 0;                // the size of the body face whose space is the word space
  std::vector<int> NarrowSizes;       // sizes whose space is 1, 2, ... pixels narrower
  const THyphenator* Hyph = nullptr;  // shared for the process
  std::unordered_map<std::string, std::vector<THyphenPoint>> HyphenCache;
  std::string PieceScratch;  // PieceText's and SplitToFit's
  // Kept across the passes (typeset_paragraphs.cpp): a block's words, and
  // the breaks of each run of them (by its first word) with the widths of
  // the page references they were found with.
  struct TWordsMemo {
    std::vector<TWord> Words;
    TBidiLevels Levels;
    std::vector<std::string> Pending;  // anchors the block left for the next line
  };
  struct TBreaksMemo {
    bool Set = false;
    std::vector<std::pair<size_t, int>> Refs;  // anchor, RefGuess when broken
    std::vector<TBreakAt> Ends;
  };
  // A book with page references is set more than once (a hyphen at a page
  // turn may have any book set again, from its text: Spend): one without
  // keeps the memos of the block at hand alone, so that its memory does
  // not grow with its length.
  bool MaySetAgain = false;
  std::map<std::pair<const TBlock*, bool>, TWordsMemo> WordsMemo;
  std::map<std::pair<const TBlock*, size_t>, TBreaksMemo> BreaksMemo;
  TPictureList Pictures;
  // With Options.Streams: word pictures drawn on first sight (by key) and
  // compressed meanwhile. The encoder's tasks hold their own pictures, and
  // ending it runs what is still queued, so the futures handed out are kept.
  std::unique_ptr<TPictureEncoder> Encoder;
  // Every distinct word picture, by key, kept for all passes (the key says
  // all the picture depends on): boxes name their word by number, so that
  // a box of a word holds no string or painter of its own. Without
  // Options.Streams the picture is drawn when first placed.
  struct TWordPicture {
    std::string Key;
    std::shared_ptr<ImageSpec> Picture;  // with Options.Streams, until placed
    TFace Face;
    TFaceMetrics Metrics;
    std::string Text;
    std::uint32_t Colour = 0;
    int Raise = 0;
  };
  std::vector<TWordPicture> WordTable;
  std::unordered_map<std::string, int> WordNumbers;
  std::string WordKeyScratch;
  ImageSpec PlacedWord(int word);
  TStyleList Styles;
  std::unique_ptr<TRgbaPicture> Tile;
  std::unique_ptr<TPageBackground> Background;
  std::map<std::string, int> AnchorIndex;
  std::vector<std::string> AnchorNames;
  std::vector<int> AnchorPage;
  std::vector<int> RefGuess;         // per anchor: the room its page number gets
  std::set<size_t> UsedRefs;         // anchors with a page reference
  std::vector<std::string> Pending;  // anchors waiting for the next line
  bool LastWasEntry = false;         // the block before was a line with \fill
  bool LastWasHeading = false;       // the block before was a heading (or its ornament)
  const TBlock* Current = nullptr;   // the block being set
  std::vector<TOutLine> Stream;
  std::vector<std::vector<size_t>> Pages;  // indices into Stream
  TLayoutSummary Summary;
};

}  // namespace typeset_detail
