#include "tools/make/typeset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "book/book_model.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/make/bookparts.h"
#include "tools/make/hyphenate.h"
#include "tools/make/linebreak.h"
#include "tools/make/pagebreak.h"
#include "tools/make/painter.h"

bool AllowedOutsideLink(const std::string& link) {
  std::string lower;
  for (char c : link) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* scheme : {"http://", "https://", "mailto:"})
    if (lower.rfind(scheme, 0) == 0 && lower.size() > std::char_traits<char>::length(scheme))
      return true;
  return false;
}

namespace {

// One item on its way to a line.
struct TBox {
  std::uint16_t Code = 0, Style = 0;
  int Width = 0, Ascent = 0, Below = 0;
  bool Stretch = false;  // a space the reader widens (code 32)
  // A picture drawn once its place on the page is known; with a key, drawn
  // once for every box of that key.
  std::function<ImageSpec(int page, int x, int top)> Paint;
  std::string Key;
  std::string Link;       // spaces: the link they carry
  int RefAnchor = -1;     // a page-number picture of this anchor's page
  bool RefRight = false;  // its digits end at the box's right edge
};

struct TOutLine {
  std::vector<TBox> Boxes;
  std::uint8_t Align = laLeft;
  int LeftIndent = 0, RightIndent = 0;
  int Ascent = 0, Descent = 0;
  int Gap = 0;              // > 0: a blank line this high
  bool Droppable = false;   // a gap that is left out at the top of a page
  bool KeepWithNext = false;
  bool Grid = false;        // a body line: its top sits on the baseline grid
  int Pad = 0;              // room added above it to reach the grid (pagination)
  bool Cover = false;
  bool Break = false;       // a page break, not a line
  bool Hyphenated = false;
  double Ratio = 0;         // justified lines: the widest gap in natural spaces
  int Block = -1;           // the source block it comes from
  int LineOfBlock = 0, LinesOfBlock = 1;
  bool Heading = false;
  std::vector<std::string> Anchors;
  TSourcePos Pos;

  int Width() const {
    int w = 0;
    for (const TBox& b : Boxes) w += b.Width;
    return w;
  }
  int Height() const { return Gap > 0 ? Gap : Ascent + Descent; }
};

// A run of text in one face and link inside a word, or a page reference.
struct TPart {
  TFace Face;
  std::string Text;  // code page 1252, soft hyphens kept
  std::uint32_t Colour = 0;
  std::string Link;
  int RefAnchor = -1;  // a page reference: the anchor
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

// Pixels a space may lose when a justified line must shrink.
constexpr int kMaxShrink = 2;

std::string Hex(std::uint32_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int shift = 20; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 15]);
  return s;
}

class TTypesetter {
 public:
  TTypesetter(const TDocument& doc, const TCompileOptions& options) : Doc(doc), S(doc.Settings), Options(options) {}

  BookSpec Run() {
    Prepare();
    // The widths of page numbers depend on the pages, and the pages on the
    // widths: set the book again while a number needs more room than it
    // was given (widths only grow, so this ends).
    for (int pass = 0;; ++pass) {
      StartStream();
      const long total = static_cast<long>(Doc.Blocks.size());
      for (size_t i = 0; i < Doc.Blocks.size(); ++i) {
        const bool beforeBreak = i + 1 == Doc.Blocks.size() || Doc.Blocks[i + 1].What == TBlock::Kind::PageBreak;
        const size_t before = Stream.size();
        Block(Doc.Blocks[i], beforeBreak);
        NumberLines(before, static_cast<int>(i));
        if (pass == 0 && Options.Progress && (i % 16 == 0 || i + 1 == Doc.Blocks.size()))
          Options.Progress(static_cast<long>(i + 1), total, "laying out");
      }
      FlushPendingAnchors();
      Paginate();
      NoteAnchorPages();
      if (!GrowPageNumbers() || pass >= 16) break;
    }
    Place();
    Summarise();
    BookSpec book = Finish();
    if (Options.Summary) *Options.Summary = Summary;
    if (Options.Placed) {
      Options.Placed->clear();
      for (size_t p = 0; p < Pages.size(); ++p)
        for (size_t index : Pages[p]) {
          const TOutLine& l = Stream[index];
          if (l.Block < 0) continue;
          Options.Placed->push_back({static_cast<int>(p), l.Block, l.LineOfBlock, l.LinesOfBlock, l.Heading, l.KeepWithNext});
        }
    }
    return book;
  }

 private:
  // ---- Preparation -------------------------------------------------------------

  [[noreturn]] void Fail(const TSourcePos& pos, const std::string& message) const {
    throw TSourceError(pos, message);
  }

  TRgbaPicture LoadPicture(const std::string& path, const TSourcePos& pos) const {
    TRgbaPicture picture;
    std::string error;
    if (!ReadPng(path, picture, error)) Fail(pos, path + ": " + error);
    return picture;
  }

  void Prepare() {
    G.BookWidth = S.Width;
    G.BookHeight = S.Height;
    G.LeftMargin = S.Margins[0];
    G.TopMargin = S.Margins[1];
    G.RightMargin = S.Margins[2];
    G.BottomMargin = S.Margins[3];
    G.FirstPairPage = S.FirstPairPage;
    Header = MakeHeader();
    CheckHeader();

    Body = TFace{S.Font, S.FontSize, 0};
    BodyMetrics = Painter.Metrics(Body);
    ChooseSpaces();
    GridAscent = BodyMetrics.Ascent;
    int below = BodyMetrics.Descent;
    for (std::uint8_t flags : {kBold, kItalic, std::uint8_t(kBold | kItalic)}) {
      const TFaceMetrics m = Painter.Metrics(TFace{S.Font, S.FontSize, flags});
      GridAscent = std::max(GridAscent, m.Ascent);
      below = std::max(below, m.Descent);
    }
    std::vector<int> sizes = NarrowSizes;
    sizes.push_back(SpacePoints);
    for (int points : sizes) {
      const TFaceMetrics m = Painter.Metrics(TFace{S.Font, points, 0});
      GridAscent = std::max(GridAscent, m.Ascent);
      below = std::max(below, m.Descent);
    }
    // Code (blocks and inline), when the book has any, sits on the grid too.
    bool hasCode = false;
    for (const TBlock& b : Doc.Blocks) {
      hasCode = hasCode || b.What == TBlock::Kind::Code;
      for (const TSpan& sp : b.Spans) hasCode = hasCode || sp.Code;
    }
    const TFaceMetrics code = hasCode ? Painter.Metrics(TFace{S.CodeFont, std::max(4, S.FontSize - 1), 0}) : TFaceMetrics{};
    if (code.Height() > 0) {
      GridAscent = std::max(GridAscent, code.Ascent);
      below = std::max(below, code.Descent);
    }
    GridDescent = below + S.Leading;
    Grid = GridAscent + GridDescent;
    PrepareHyphenation();
    if (BodyMetrics.Height() <= 0)
      Fail(S.GeometryPos, "the font \"" + S.Font + "\" gives no usable text (no font installed?)");
    if (Styles.TextStyle(S.Font, S.FontSize, 0, S.TextColor) != kBodyStyle)
      throw std::logic_error("the body style is not style 5");

    // Image 0: the cover, or a pixel no item uses (code 0 is placed at the
    // page origin, so nothing else may be image 0).
    Pictures.Reserve();
    for (int d = 0; d < 10; ++d) Pictures.Reserve();
    if (!S.Cover.empty()) {
      const TRgbaPicture cover = LoadPicture(S.Cover, S.CoverPos);
      const int w = G.ViewWidth(0), h = G.BookHeight;
      if (cover.Width != w || cover.Height != h)
        Fail(S.CoverPos, "the cover is " + std::to_string(cover.Width) + " x " +
                             std::to_string(cover.Height) + " pixels; the cover page is " +
                             std::to_string(w) + " x " + std::to_string(h));
      Pictures.Set(kCoverImage, Opaque(Composite(cover, std::vector<std::uint32_t>(cover.Pixels.size(), 0xFFFFFF)), w, h, h));
    } else {
      Pictures.Set(kCoverImage, ImageSpec::Solid(1, 1, S.TransparentColor, 1));
    }
    const TFace digits{S.Font, S.NumberSize, 0};
    const TFaceMetrics dm = Painter.Metrics(digits);
    for (int d = 0; d < 10; ++d) {
      const std::string text(1, static_cast<char>('0' + d));
      Pictures.Set(static_cast<std::uint16_t>(kFirstDigitImage + d),
                   TextPicture(digits, dm, text, S.TextColor));
    }
    if (!S.Background.empty()) {
      Tile = std::make_unique<TRgbaPicture>(LoadPicture(S.Background, S.BackgroundPos));
      const std::vector<std::uint32_t> opaque =
          Composite(*Tile, std::vector<std::uint32_t>(Tile->Pixels.size(), 0xFFFFFF));
      Header.BackgroundImage = Pictures.Add(Opaque(opaque, Tile->Width, Tile->Height, Tile->Height));
    }
    Background = std::make_unique<TPageBackground>(G, Tile.get());

    CollectAnchors();
    RefGuess.assign(AnchorNames.size(), Painter.Width(Body, "0"));
  }

  // The space between words: a third of the em, as a book sets it (the
  // face's own space is often narrower), drawn by the reader as the space of
  // the body face at the size that gives that width; and one pixel narrower
  // for lines that must shrink a little.
  void ChooseSpaces() {
    const int own = Painter.ReaderWidth(Body, " ");
    SpacePoints = S.FontSize;
    SpaceWidth = own;
    const int third = static_cast<int>(std::lround(S.FontSize * 96.0 / 72.0 / 3.0));
    for (int points = S.FontSize + 1; third > own && points <= 2 * S.FontSize; ++points) {
      const int w = Painter.ReaderWidth(TFace{S.Font, points, 0}, " ");
      if (w == third) {
        SpacePoints = points;
        SpaceWidth = w;
      }
      if (w >= third) break;
    }
    // Sizes whose spaces are 1, 2, ... pixels narrower, as far as they go.
    int points = SpacePoints - 1;
    for (int k = 1; k <= kMaxShrink && SpaceWidth - k >= 1; ++k) {
      for (; points >= 4; --points) {
        const int w = Painter.ReaderWidth(TFace{S.Font, points, 0}, " ");
        if (w <= SpaceWidth - k) break;
      }
      if (points < 4 || Painter.ReaderWidth(TFace{S.Font, points, 0}, " ") != SpaceWidth - k) break;
      NarrowSizes.push_back(points);
    }
  }

  void PrepareHyphenation() {
    if (!S.Hyphenate) {
      Summary.Hyphenation = "off (hyphenate: no)";
      return;
    }
    const std::string file = THyphenator::DictionaryFor(S.Language);
    if (file.empty()) {
      // A language the header names must be found; the default is a wish.
      if (S.LanguagePos.Line > 0)
        Fail(S.LanguagePos, "language: no hyphenation patterns for " + S.Language +
                                " on this system (the Debian hyphen-* packages install them in /usr/share/hyphen)");
      Summary.Hyphenation = "soft hyphens only (no patterns for " + S.Language + ")";
      Hyph = std::make_unique<THyphenator>();
      return;
    }
    try {
      Hyph = std::make_unique<THyphenator>(file);
    } catch (const std::runtime_error& e) {
      Fail(S.LanguagePos, e.what());
    }
    Summary.Hyphenation = S.Language + " (" + file + ")";
  }

  void StartStream() {
    Stream.clear();
    Pages.clear();
    Pending.clear();
    LastWasEntry = false;
    LastWasHeading = false;
    if (S.Cover.empty()) return;
    TOutLine cover;
    cover.Cover = true;
    TBox box;
    box.Code = kCoverImage;
    box.Style = PictureStyle;
    box.Width = G.ViewWidth(0);
    cover.Boxes.push_back(box);
    cover.Pos = S.CoverPos;
    Stream.push_back(cover);
    TOutLine brk;
    brk.Break = true;
    Stream.push_back(brk);
  }

  BookHeaderSpec MakeHeader() const {
    BookHeaderSpec h;
    h.Title = S.Title;
    h.Author = S.Author;
    h.Publisher = S.Publisher;
    h.Edition = S.Edition;
    h.BookWidth = G.BookWidth;
    h.BookHeight = G.BookHeight;
    h.LeftMargin = G.LeftMargin;
    h.TopMargin = G.TopMargin;
    h.RightMargin = G.RightMargin;
    h.BottomMargin = G.BottomMargin;
    h.BackgroundImage = -1;
    h.FirstDigitImage = kFirstDigitImage;
    h.ImageTransparency = S.Transparency;
    h.ImageTransparentColor = {static_cast<std::uint8_t>(S.TransparentColor),
                               static_cast<std::uint8_t>(S.TransparentColor >> 8),
                               static_cast<std::uint8_t>(S.TransparentColor >> 16)};
    h.ShowPrint = S.Print ? 1 : 0;
    h.FirstPairPage = G.FirstPairPage;
    h.ShowSpine = S.Spine ? 1 : 0;
    h.SpineColor = S.SpineColor;
    h.HideAbout = S.About ? 0 : 1;
    return h;
  }

  // The reader's own check of the geometry, on the header as it will be
  // stored.
  void CheckHeader() const {
    TBookHeader decoded;
    const std::vector<std::uint8_t> raw = EncodeHeader(Header);
    std::copy(raw.begin(), raw.end(), decoded.Raw.begin());
    decoded.Decode();
    try {
      CheckGeometry(decoded);
    } catch (const BookError& e) {
      Fail(S.GeometryPos, std::string("the reader would refuse this geometry: ") + e.what());
    }
    if (G.LineLimit() - G.TopMargin < 1)
      Fail(S.GeometryPos, "the top and bottom margins leave no room for text");
  }

  void CollectAnchors() {
    auto define = [&](const std::string& name, const TSourcePos& pos) {
      if (AnchorIndex.count(name)) Fail(pos, "the anchor \"" + name + "\" is set twice");
      AnchorIndex.emplace(name, static_cast<int>(AnchorNames.size()));
      AnchorNames.push_back(name);
      AnchorPage.push_back(-1);
    };
    for (const TBlock& b : Doc.Blocks) {
      for (const std::string& a : b.Anchors) define(a, b.Pos);
      for (const TSpan& s : b.Spans)
        if (s.What == TSpan::Kind::Anchor) define(s.Text, s.Pos);
    }
    if (AnchorNames.size() > 65536) Fail(Doc.Blocks.back().Pos, "more than 65,536 anchors");
  }

  void CheckLink(const std::string& link, const TSourcePos& pos) const {
    if (link[0] == '#') {
      if (!AnchorIndex.count(link.substr(1)))
        Fail(pos, "the link \"" + link + "\" leads to no anchor of the book");
    } else if (!AllowedOutsideLink(link)) {
      Fail(pos, "the link \"" + link + "\" is neither #anchor nor an http, https or mailto address");
    }
  }

  // ---- Pictures -----------------------------------------------------------------

  static ImageSpec Opaque(std::vector<std::uint32_t> pixels, int w, int h, int ascent) {
    ImageSpec image;
    image.Width = w;
    image.Height = h;
    image.Ascent = ascent;
    image.Pixels = std::move(pixels);
    return image;
  }

  ImageSpec TextPicture(const TFace& face, const TFaceMetrics& m, const std::string& text,
                        std::uint32_t colour) {
    const int w = std::max(1, Painter.Width(face, text));
    const int h = std::max(1, m.Height());
    std::vector<std::uint32_t> under(size_t(w) * size_t(h), S.TransparentColor);
    return Opaque(Painter.Draw({{face, text, colour, 0}}, 0, std::move(under), w, h), w, h, m.Ascent);
  }

  // The box of a piece of running text: a keyed text picture, stored once.
  TBox WordBox(const TFace& face, const std::string& text, std::uint32_t colour,
               const std::string& link) {
    const TFaceMetrics m = Painter.Metrics(face);
    TBox box;
    box.Key = "w|" + face.Name + "|" + std::to_string(face.Size) + "|" + std::to_string(face.Flags) +
              "|" + Hex(colour) + "|" + text;
    box.Paint = [this, face, m, text, colour](int, int, int) { return TextPicture(face, m, text, colour); };
    box.Style = link.empty() ? static_cast<std::uint16_t>(GlyphStyle) : Styles.LinkStyle(link, skGif);
    box.Width = std::max(1, Painter.Width(face, text));
    box.Ascent = m.Ascent;
    box.Below = std::max(1, m.Height()) - m.Ascent;
    return box;
  }

  // A space; inside a link it carries the link, so that the link's area
  // has no holes.
  TBox SpaceBox(bool stretch, const std::string& link = std::string()) {
    TBox box;
    box.Code = stretch ? 32 : 31;
    box.Style = Styles.SpaceStyle(S.Font, SpacePoints, S.TextColor, link);
    box.Width = SpaceWidth;
    box.Link = link;
    const TFaceMetrics m = Painter.Metrics(TFace{S.Font, SpacePoints, 0});
    box.Ascent = m.Ascent;
    box.Below = m.Descent;
    box.Stretch = stretch;
    return box;
  }

  // A page number the compiler draws: a linked picture of the digits, as
  // wide as the room the number was given.
  TBox RefBox(int anchor, bool right) {
    TBox box;
    box.RefAnchor = anchor;
    box.RefRight = right;
    box.Style = Styles.LinkStyle("#" + AnchorNames[static_cast<size_t>(anchor)], skGif);
    box.Width = RefGuess[static_cast<size_t>(anchor)];
    box.Ascent = BodyMetrics.Ascent;
    box.Below = BodyMetrics.Descent;
    return box;
  }

  ImageSpec NumberPicture(const std::string& digits, int width, bool right) {
    const int w = std::max(1, width), h = std::max(1, BodyMetrics.Height());
    const int x = right ? w - Painter.Width(Body, digits) : 0;
    std::vector<std::uint32_t> under(size_t(w) * size_t(h), S.TransparentColor);
    return Opaque(Painter.Draw({{Body, digits, S.TextColor, x}}, 0, std::move(under), w, h), w, h,
                  BodyMetrics.Ascent);
  }

  // Invisible room (all of it the transparent colour) that pushes what
  // follows a \fill to the column's edge.
  TBox FillerBox(int width, const std::string& link) {
    TBox box;
    box.Style = link.empty() ? static_cast<std::uint16_t>(GlyphStyle) : Styles.LinkStyle(link, skGif);
    box.Width = width;
    box.Ascent = 1;
    box.Key = "f|" + std::to_string(width);
    box.Paint = [this, width](int, int, int) { return ImageSpec::Solid(width, 1, S.TransparentColor, 1); };
    return box;
  }

  // Pictures ready to be drawn: page numbers once their page is known.
  void Resolve(TBox& b) {
    if (b.RefAnchor < 0) return;
    const std::string digits = std::to_string(AnchorPage[static_cast<size_t>(b.RefAnchor)]);
    const int width = b.Width;
    const bool right = b.RefRight;
    b.Key = "r|" + digits + "|" + std::to_string(width) + "|" + (right ? "r" : "l");
    b.Paint = [this, digits, width, right](int, int, int) { return NumberPicture(digits, width, right); };
    b.RefAnchor = -1;
  }

  // True when some page number needs more room than it was given.
  bool GrowPageNumbers() {
    bool grew = false;
    for (size_t i = 0; i < AnchorNames.size(); ++i) {
      const int need = Painter.Width(Body, std::to_string(AnchorPage[i]));
      if (need > RefGuess[i] && UsedRefs.count(i)) {
        RefGuess[i] = need;
        grew = true;
      }
    }
    return grew;
  }

  // ---- Blocks -----------------------------------------------------------------

  // Marks the lines a block added (gaps apart) with the block and their place.
  void NumberLines(size_t from, int block) {
    std::vector<TOutLine*> lines;
    for (size_t i = from; i < Stream.size(); ++i)
      if (!Stream[i].Break && Stream[i].Gap == 0) lines.push_back(&Stream[i]);
    for (size_t k = 0; k < lines.size(); ++k) {
      lines[k]->Block = block;
      lines[k]->LineOfBlock = static_cast<int>(k);
      lines[k]->LinesOfBlock = static_cast<int>(lines.size());
      lines[k]->Heading = Doc.Blocks[static_cast<size_t>(block)].What == TBlock::Kind::Heading;
    }
  }

  void Block(const TBlock& b, bool beforeBreak) {
    if (b.What != TBlock::Kind::Paragraph) LastWasEntry = false;
    const bool afterHeading = LastWasHeading;
    switch (b.What) {
      case TBlock::Kind::Paragraph: Paragraph(b, beforeBreak); break;
      case TBlock::Kind::Heading: Heading(b); break;
      case TBlock::Kind::Picture: Picture(b, beforeBreak); break;
      case TBlock::Kind::Code: CodeBlock(b); break;
      case TBlock::Kind::PageBreak: {
        TOutLine brk;
        brk.Break = true;
        brk.Pos = b.Pos;
        Stream.push_back(brk);
        break;
      }
      case TBlock::Kind::Space: {
        if (b.Pixels >= G.LineLimit() - G.TopMargin) Fail(b.Pos, "\\space " + std::to_string(b.Pixels) + " is higher than the page's text area");
        TOutLine gap;
        gap.Gap = b.Pixels;
        gap.Pos = b.Pos;
        Stream.push_back(gap);
        break;
      }
    }
    if (b.What != TBlock::Kind::Heading && (b.What != TBlock::Kind::Picture || !afterHeading))
      LastWasHeading = false;
  }

  void AddGap(int pixels, const TSourcePos& pos) {
    if (pixels <= 0) return;
    TOutLine gap;
    gap.Gap = pixels;
    gap.Droppable = true;
    gap.Pos = pos;
    Stream.push_back(gap);
  }

  void AddLine(TOutLine line) {
    line.Anchors.insert(line.Anchors.begin(), Pending.begin(), Pending.end());
    Pending.clear();
    if (line.Height() >= G.LineLimit() - G.TopMargin)
      Fail(line.Pos, "this is " + std::to_string(line.Height()) +
                         " pixels high; the page's text area is " +
                         std::to_string(G.LineLimit() - G.TopMargin - 1));
    Stream.push_back(std::move(line));
  }

  // The line before (gaps apart) keeps with what comes next.
  void KeepWithPrevious() {
    for (auto it = Stream.rbegin(); it != Stream.rend(); ++it) {
      if (it->Break) return;
      if (it->Gap > 0) continue;
      it->KeepWithNext = true;
      return;
    }
  }

  // Anchors with no line after them (at the very end) go to the last line.
  void FlushPendingAnchors() {
    if (Pending.empty()) return;
    for (auto it = Stream.rbegin(); it != Stream.rend(); ++it)
      if (!it->Break && it->Gap == 0) {
        it->Anchors.insert(it->Anchors.end(), Pending.begin(), Pending.end());
        Pending.clear();
        return;
      }
    Fail(Doc.Blocks.back().Pos, "the anchor \"" + Pending.front() + "\" stands in a book with no text");
  }

  static void Measure(TOutLine& line, int leading) {
    int ascent = 0, below = 0;
    for (const TBox& b : line.Boxes) {
      ascent = std::max(ascent, b.Ascent);
      below = std::max(below, b.Below);
    }
    line.Ascent = ascent;
    line.Descent = below + leading;
  }

  // A body line: one grid step high, whatever its faces.
  void OnGrid(TOutLine& line) const {
    Measure(line, S.Leading);
    line.Ascent = std::max(line.Ascent, GridAscent);
    line.Descent = std::max(line.Descent, GridDescent);
    line.Grid = line.Ascent == GridAscent && line.Descent == GridDescent;
  }

  // ---- Words ------------------------------------------------------------------

  // Words of a paragraph; `hyphenate` finds their break points.
  std::vector<TWord> Words(const TBlock& b, bool hyphenate) {
    std::vector<TWord> words(1);
    std::vector<std::string> anchors;
    bool fill = false;
    auto endWord = [&] {
      if (!words.back().Parts.empty()) words.emplace_back();
    };
    for (const TSpan& s : b.Spans) {
      switch (s.What) {
        case TSpan::Kind::Space: endWord(); break;
        case TSpan::Kind::Break:
          if (!words.back().Parts.empty()) words.back().BreakAfter = true;
          else if (words.size() > 1) words[words.size() - 2].BreakAfter = true;
          endWord();
          break;
        case TSpan::Kind::Fill:
          endWord();
          fill = true;
          break;
        case TSpan::Kind::Anchor: anchors.push_back(s.Text); break;
        case TSpan::Kind::PageRef: {
          const auto found = AnchorIndex.find(s.Text);
          if (found == AnchorIndex.end())
            Fail(s.Pos, "{page:" + s.Text + "}: the book has no anchor \"" + s.Text + "\"");
          TPart part;
          part.RefAnchor = found->second;
          UsedRefs.insert(static_cast<size_t>(found->second));
          words.back().Parts.push_back(part);
          break;
        }
        case TSpan::Kind::Text: {
          if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
          TFace face = Body;
          face.Flags = s.Flags;
          if (s.Code) face = TFace{S.CodeFont, std::max(4, S.FontSize - 1), 0};
          // Links show in the link colour only: an underline drawn into the
          // word pictures would break at every space between them.
          const std::uint32_t colour = s.Link.empty() ? S.TextColor : S.LinkColor;
          const std::vector<std::string> pieces = SplitToFit(face, s.Text);
          for (const std::string& piece : pieces) {
            if (pieces.size() > 1 && !words.back().Parts.empty()) endWord();
            TWord& w = words.back();
            w.Parts.push_back({face, piece, colour, s.Link, -1});
            // Link text is never hyphenated, nor a piece cut to fit.
            if (hyphenate && s.Link.empty() && !s.Code && pieces.size() == 1 && Hyph)
              for (const THyphenPoint& at : Hyph->Points(piece)) w.Points.push_back({w.Parts.size() - 1, at});
          }
          break;
        }
      }
      if (!words.back().Parts.empty()) {
        TWord& w = words.back();
        w.Anchors.insert(w.Anchors.end(), anchors.begin(), anchors.end());
        anchors.clear();
        if (fill && w.Parts.size() == 1) {
          w.FillBefore = true;
          fill = false;
        }
      }
    }
    if (words.back().Parts.empty()) words.pop_back();
    if (!anchors.empty()) {
      if (words.empty()) Pending.insert(Pending.end(), anchors.begin(), anchors.end());
      else words.back().Anchors.insert(words.back().Anchors.end(), anchors.begin(), anchors.end());
    }
    return words;
  }

  // A text too wide for the column is cut into pieces that fit.
  std::vector<std::string> SplitToFit(const TFace& face, const std::string& text) {
    const int limit = G.ColumnWidth() - std::max(S.Indent, 0);
    if (Painter.Width(face, WithoutSoftHyphens(text)) <= limit) return {text};
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
      if (c == kSoftHyphen) continue;
      if (!piece.empty() && Painter.Width(face, piece + c) > limit) {
        pieces.push_back(piece);
        piece.clear();
      }
      piece.push_back(c);
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
  }

  // The boxes of a word from break point `from` to break point `to`
  // (-1: the word's start, its end), a hyphen drawn at a break that needs one.
  std::vector<TBox> PieceBoxes(const TWord& w, int from, int to, bool rightRefs) {
    std::vector<TBox> out;
    const size_t fromPart = from >= 0 ? w.Points[size_t(from)].Part : 0;
    const size_t toPart = to >= 0 ? w.Points[size_t(to)].Part : w.Parts.size() - 1;
    for (size_t p = fromPart; p <= toPart; ++p) {
      const TPart& part = w.Parts[p];
      if (part.RefAnchor >= 0) {
        out.push_back(RefBox(part.RefAnchor, rightRefs));
        continue;
      }
      const size_t a = p == fromPart && from >= 0 ? w.Points[size_t(from)].At.Offset : 0;
      const size_t e = p == toPart && to >= 0 ? w.Points[size_t(to)].At.Offset : part.Text.size();
      std::string text = WithoutSoftHyphens(part.Text.substr(a, e - a));
      if (p == toPart && to >= 0 && w.Points[size_t(to)].At.AddHyphen) text.push_back('-');
      if (!text.empty()) out.push_back(WordBox(part.Face, text, part.Colour, part.Link));
    }
    return out;
  }

  int PieceWidth(const TWord& w, int from, int to) {
    int width = 0;
    for (const TBox& b : PieceBoxes(w, from, to, false)) width += b.Width;
    return width;
  }

  TBreakWord BreakWordOf(const TWord& w) {
    TBreakWord bw;
    bw.Width = PieceWidth(w, -1, -1);
    for (size_t q = 0; q < w.Points.size(); ++q) {
      bw.PrefixWidth.push_back(PieceWidth(w, -1, static_cast<int>(q)));
      bw.SuffixWidth.push_back(PieceWidth(w, static_cast<int>(q), -1));
    }
    return bw;
  }

  // ---- Paragraphs -------------------------------------------------------------

  // The room a nested block leaves; too little is an error.
  int InnerRoom(const TBlock& b) const {
    const int inner = G.ColumnWidth() - b.Indent - b.RightIndent;
    if (inner < G.ColumnWidth() / 3)
      Fail(b.Pos, "lists and quotes nest too deep for the column (" + std::to_string(inner) + " pixels left)");
    return inner;
  }

  // A list item's marker, hung into the room left of the item's text.
  TBox MarkerBox(const std::string& marker) {
    const TFaceMetrics m = BodyMetrics;
    const int w = kNestIndent, h = std::max(1, m.Height());
    TBox box;
    box.Style = GlyphStyle;
    box.Width = w;
    box.Ascent = m.Ascent;
    box.Below = h - m.Ascent;
    box.Key = "m|" + marker;
    box.Paint = [this, marker, w, h, m](int, int, int) {
      const int x = w - 7 - Painter.Width(Body, marker);
      std::vector<std::uint32_t> under(size_t(w) * size_t(h), S.TransparentColor);
      return Opaque(Painter.Draw({{Body, marker, S.TextColor, x}}, 0, std::move(under), w, h), w, h, m.Ascent);
    };
    return box;
  }

  void Paragraph(const TBlock& b, bool beforeBreak) {
    const bool hyphenate = b.Align == TAlign::Justify || b.Align == TAlign::Left;
    std::vector<TWord> words = Words(b, hyphenate);
    if (words.empty()) return;
    bool hasFill = false;
    for (const TWord& w : words) hasFill = hasFill || w.FillBefore;
    // Lines with \fill in a row form a list (a table of contents): no
    // paragraph space between them.
    if (!b.Tight && !(hasFill && LastWasEntry)) AddGap(S.ParagraphSpace, b.Pos);
    LastWasEntry = hasFill;
    if (hasFill) return Entry(b, words);

    const int column = G.ColumnWidth();
    const int inner = InnerRoom(b);
    const bool indentFirst = (b.Align == TAlign::Justify || b.Align == TAlign::Left) && b.Indent == 0;
    const int firstIndent = indentFirst ? S.Indent : 0;
    std::vector<TOutLine> lines;
    // Each run of words up to a line break is broken on its own.
    for (size_t start = 0; start < words.size();) {
      size_t stop = start;
      while (stop + 1 < words.size() && !words[stop].BreakAfter) ++stop;
      std::vector<TBreakWord> breakWords;
      for (size_t i = start; i <= stop; ++i) breakWords.push_back(BreakWordOf(words[i]));
      TBreakParams params;
      params.Space = SpaceWidth;
      params.FirstRoom = inner - (start == 0 ? firstIndent : 0);
      params.Room = inner;
      params.Justify = b.Align == TAlign::Justify;
      params.Shrink = static_cast<int>(NarrowSizes.size());
      const std::vector<TBreakAt> ends = BreakParagraph(breakWords, params);
      size_t word = start;
      int from = -1;  // where the line's first word starts
      for (TBreakAt end : ends) {
        end.Word += start;
        TOutLine line;
        line.Pos = b.Pos;
        line.LeftIndent = b.Indent + (lines.empty() ? firstIndent : 0);
        line.RightIndent = b.RightIndent;
        if (lines.empty() && !b.Marker.empty()) {
          line.LeftIndent -= kNestIndent;
          line.Boxes.push_back(MarkerBox(b.Marker));
        }
        for (size_t i = word; i <= end.Word; ++i) {
          const TWord& w = words[i];
          if (i > word) {
            const std::string& link = words[i - 1].LastLink() == w.FirstLink() ? w.FirstLink() : std::string();
            line.Boxes.push_back(SpaceBox(true, link));
          }
          const std::vector<TBox> boxes = PieceBoxes(w, i == word ? from : -1, i == end.Word ? end.Point : -1, false);
          line.Boxes.insert(line.Boxes.end(), boxes.begin(), boxes.end());
          if (i < end.Word || end.Point < 0 || i == word)
            line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
        }
        line.Hyphenated = end.Point >= 0;
        line.Align = end.Word == stop && end.Point < 0 ? laLeft : laJustify;  // justified; fixed below
        if (end.Point >= 0) {
          word = end.Word;
          from = end.Point;
        } else {
          word = end.Word + 1;
          from = -1;
        }
        lines.push_back(std::move(line));
      }
      start = stop + 1;
    }
    // A paragraph that is one link alone, ending a chapter, is the way back:
    // it stays with the text before it.
    bool oneLink = !words.front().FirstLink().empty();
    for (const TWord& w : words)
      for (const TPart& part : w.Parts) oneLink = oneLink && part.Link == words.front().FirstLink();
    if (oneLink && beforeBreak && lines.size() == 1) KeepWithPrevious();

    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
      TOutLine& l = lines[i];
      const bool last = i + 1 == n;
      const bool runEnd = l.Align == laLeft;  // the last line before a break or the end
      switch (b.Align) {
        case TAlign::Left: l.Align = laLeft; break;
        case TAlign::Right: l.Align = laRight; break;
        case TAlign::Centre: l.Align = laCentre; break;
        case TAlign::Justify: l.Align = runEnd ? laLeft : laJustify; break;
      }
      // At least two lines of the paragraph on each side of a page break.
      const size_t k = i + 1;
      l.KeepWithNext = !last && !(k >= 2 && n - k >= 2);
      const int room = column - l.LeftIndent - l.RightIndent;
      if (l.Width() > room) Narrow(l, l.Width() - room);
      OnGrid(l);
      if (l.Align == laJustify) {
        int spaces = 0;
        for (size_t j = 0; j + 1 < l.Boxes.size(); ++j) spaces += l.Boxes[j].Stretch ? 1 : 0;
        if (spaces > 0) l.Ratio = GapRatio(SpaceWidth, spaces, room - l.Width());
      }
      AddLine(std::move(l));
    }
  }

  // A code block: its lines as they are, in the code face, each cut where
  // it would leave the column.
  void CodeBlock(const TBlock& b) {
    if (!b.Tight) AddGap(S.ParagraphSpace, b.Pos);
    const TFace face{S.CodeFont, std::max(4, S.FontSize - 1), 0};
    const int inner = InnerRoom(b);
    std::vector<TOutLine> lines;
    for (const std::string& text : b.CodeLines) {
      std::vector<std::string> pieces(1);
      for (char c : text) {
        if (!pieces.back().empty() && Painter.Width(face, pieces.back() + c) > inner) pieces.emplace_back();
        pieces.back().push_back(c);
      }
      for (const std::string& piece : pieces) {
        TOutLine line;
        line.Pos = b.Pos;
        line.LeftIndent = b.Indent;
        line.RightIndent = b.RightIndent;
        line.Align = laLeft;
        if (piece.find_first_not_of(' ') != std::string::npos) line.Boxes.push_back(WordBox(face, piece, S.TextColor, ""));
        lines.push_back(std::move(line));
      }
    }
    const size_t n = lines.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t k = i + 1;
      lines[i].KeepWithNext = k < n && !(k >= 2 && n - k >= 2);
      OnGrid(lines[i]);
      AddLine(std::move(lines[i]));
    }
  }

  // Takes `pixels` off a line by narrowing its spaces, evenly along it:
  // every space loses pixels / n, and the remainder is spread one more each.
  void Narrow(TOutLine& line, int pixels) {
    std::vector<size_t> spaces;
    for (size_t j = 0; j + 1 < line.Boxes.size(); ++j)
      if (line.Boxes[j].Stretch) spaces.push_back(j);
    if (spaces.empty() || NarrowSizes.empty()) return;
    const size_t n = spaces.size();
    const size_t most = n * NarrowSizes.size();
    const size_t take = std::min(most, static_cast<size_t>(pixels));
    const size_t base = take / n, extra = take % n;
    std::vector<size_t> loss(n, base);
    for (size_t i = 0; i < extra; ++i) ++loss[(2 * i + 1) * n / (2 * extra)];
    for (size_t i = 0; i < n; ++i) {
      if (loss[i] == 0) continue;
      TBox& b = line.Boxes[spaces[i]];
      const int points = NarrowSizes[loss[i] - 1];
      b.Style = Styles.SpaceStyle(S.Font, points, S.TextColor, b.Link);
      b.Width = SpaceWidth - static_cast<int>(loss[i]);
      const TFaceMetrics m = Painter.Metrics(TFace{S.Font, points, 0});
      b.Ascent = m.Ascent;
      b.Below = m.Descent;
    }
  }

  // A line with \fill: kept on one line, what follows the fill pushed to the
  // column's right edge by invisible room; the line itself is left-aligned,
  // so its spaces (which carry their links) keep their width.
  void Entry(const TBlock& b, const std::vector<TWord>& words) {
    TOutLine line;
    line.Pos = b.Pos;
    line.Align = laLeft;
    size_t fillAt = 0;
    std::string fillLink;
    for (size_t i = 0; i < words.size(); ++i) {
      const TWord& w = words[i];
      const std::string& link = i > 0 && words[i - 1].LastLink() == w.FirstLink() ? w.FirstLink() : std::string();
      if (w.FillBefore) {
        fillAt = line.Boxes.size();
        // Between two parts of one link (a title and its page number) the
        // room is part of the link.
        const std::string before = i > 0 ? words[i - 1].LastLink() : std::string();
        const TPart& first = w.Parts.front();
        const std::string after = first.RefAnchor >= 0 ? "#" + AnchorNames[size_t(first.RefAnchor)] : first.Link;
        fillLink = before == after ? before : std::string();
      } else if (i > 0) {
        line.Boxes.push_back(SpaceBox(true, link));
      }
      const std::vector<TBox> boxes = PieceBoxes(w, -1, -1, true);
      line.Boxes.insert(line.Boxes.end(), boxes.begin(), boxes.end());
      line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
    }
    const int room = G.ColumnWidth() - line.Width();
    if (room < 0)
      Fail(b.Pos, "this line with \\fill is " + std::to_string(line.Width()) +
                      " pixels wide; the column is " + std::to_string(G.ColumnWidth()));
    if (room > 0) line.Boxes.insert(line.Boxes.begin() + static_cast<long>(fillAt), FillerBox(room, fillLink));
    OnGrid(line);
    AddLine(std::move(line));
  }

  void Heading(const TBlock& b) {
    TFace face{S.HeadingFont, b.Level == 1 ? S.HeadingSize : std::max(4, S.HeadingSize * 2 / 3),
               static_cast<std::uint8_t>(b.Level == 1 ? 0 : sfBold)};
    const TFaceMetrics m = Painter.Metrics(face);
    const int space = Painter.Width(face, " ");
    const int column = G.ColumnWidth();
    AddGap(b.Level == 1 ? 2 * BodyMetrics.Height() : BodyMetrics.Height(), b.Pos);
    LastWasHeading = true;
    Pending.insert(Pending.end(), b.Anchors.begin(), b.Anchors.end());

    // Lines of pieces; a piece is one span's text.
    std::vector<std::vector<TTextPiece>> lines(1);
    int x = 0;
    bool gap = false;
    for (const TSpan& s : b.Spans) {
      if (s.What == TSpan::Kind::Space) {
        gap = true;
        continue;
      }
      TFace f = face;
      f.Flags |= s.Flags;
      const int w = Painter.Width(f, s.Text);
      if (!lines.back().empty() && gap && x + space + w > column) {
        lines.emplace_back();
        x = 0;
      } else if (!lines.back().empty() && gap) {
        x += space;
      }
      if (w > column) Fail(s.Pos, "the heading's word \"" + s.Text + "\" is wider than the column");
      lines.back().push_back({f, s.Text, S.HeadingColor, x});
      x += w;
      gap = false;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::vector<TTextPiece>& pieces = lines[i];
      int w = 0;
      for (const TTextPiece& p : pieces) w = std::max(w, p.X + Painter.Width(p.Face, p.Text));
      const int h = m.Height();
      TOutLine line;
      line.Pos = b.Pos;
      line.Align = b.Level == 1 ? laCentre : laLeft;
      line.KeepWithNext = true;
      TBox box;
      box.Style = PictureStyle;
      box.Width = w;
      box.Ascent = m.Ascent;
      box.Below = h - m.Ascent;
      box.Paint = [this, pieces, w, h, ascent = m.Ascent](int page, int px, int top) {
        return Opaque(Painter.Draw(pieces, 0, Background->Crop(page, px, top, w, h), w, h), w, h,
                      ascent);
      };
      line.Boxes.push_back(box);
      Measure(line, S.Leading);
      AddLine(std::move(line));
    }
  }

  void Picture(const TBlock& b, bool beforeBreak) {
    if (!b.Link.empty()) CheckLink(b.Link, b.Pos);
    auto picture = std::make_shared<TRgbaPicture>(LoadPicture(b.Picture, b.Pos));
    const int w = picture->Width, h = picture->Height;
    if (w > G.ColumnWidth())
      Fail(b.Pos, b.Picture + " is " + std::to_string(w) + " pixels wide; the column is " +
                      std::to_string(G.ColumnWidth()));
    const bool underHeading = LastWasHeading;
    if (!underHeading) AddGap(S.ParagraphSpace, b.Pos);
    Pending.insert(Pending.end(), b.Anchors.begin(), b.Anchors.end());
    TOutLine line;
    line.Pos = b.Pos;
    switch (b.Align) {
      case TAlign::Left: line.Align = laLeft; break;
      case TAlign::Right: line.Align = laRight; break;
      default: line.Align = laCentre; break;
    }
    TBox box;
    box.Style = b.Link.empty() ? static_cast<std::uint16_t>(PictureStyle) : Styles.LinkStyle(b.Link, skChar);
    box.Width = w;
    box.Ascent = h;
    if (picture->Opaque()) {
      box.Code = Pictures.Add(Opaque(Composite(*picture, std::vector<std::uint32_t>(picture->Pixels.size(), 0)), w, h, h),
                              "p|" + b.Picture);
    } else {
      box.Paint = [this, picture, w, h](int page, int x, int top) {
        return Opaque(Composite(*picture, Background->Crop(page, x, top, w, h)), w, h, h);
      };
    }
    line.Boxes.push_back(box);
    Measure(line, 0);
    // An ornament under a heading stays with what follows; a linked picture
    // that ends a chapter (the way back) stays with what comes before.
    line.KeepWithNext = underHeading;
    if (!b.Link.empty() && beforeBreak) KeepWithPrevious();
    AddLine(std::move(line));
  }

  // ---- Pages ------------------------------------------------------------------

  void Paginate() {
    std::vector<TFlowLine> flow;
    flow.reserve(Stream.size());
    for (const TOutLine& l : Stream)
      flow.push_back({l.Height(), l.Grid, l.Gap > 0, l.Droppable, l.Break, l.KeepWithNext});
    TFlowPages pages = BreakPages(flow, G.TopMargin, G.LineLimit(), Grid);
    for (size_t i = 0; i < Stream.size(); ++i) Stream[i].Pad = pages.Pad[i];
    Pages = std::move(pages.Pages);
    if (Pages.size() > TLoadLimits().MaxPages) Fail(Doc.Blocks.back().Pos, "the book has too many pages");
  }

  void NoteAnchorPages() {
    AnchorPage.assign(AnchorNames.size(), static_cast<int>(Pages.size()) - 1);
    for (size_t p = 0; p < Pages.size(); ++p)
      for (size_t index : Pages[p])
        for (const std::string& a : Stream[index].Anchors)
          AnchorPage[static_cast<size_t>(AnchorIndex.at(a))] = static_cast<int>(p);
  }

  // Positions the boxes of each line as the reader will and draws the
  // pictures that depend on where they land.
  void Place() {
    const int column = G.ColumnWidth();
    for (size_t p = 0; p < Pages.size(); ++p) {
      const int page = static_cast<int>(p);
      const int x0 = G.ColumnX(page);
      int y = G.TopMargin;
      for (size_t index : Pages[p]) {
        TOutLine& l = Stream[index];
        y += l.Pad;
        const int width = l.Width();
        int x = x0 + l.LeftIndent;
        if (l.Align == laRight) x = x0 + column - l.RightIndent - width;
        else if (l.Align == laCentre) x = x0 + l.LeftIndent + (column - (width + l.LeftIndent + l.RightIndent)) / 2;
        for (TBox& b : l.Boxes) {
          Resolve(b);
          if (b.Paint) {
            const int top = y + l.Ascent - b.Ascent;
            b.Code = b.Key.empty() ? Pictures.Add(b.Paint(page, x, top))
                                   : Pictures.AddLazy(b.Key, [&] { return b.Paint(page, x, top); });
            b.Paint = nullptr;
          }
          x += b.Width;
        }
        y += l.Height();
      }
    }
  }

  // The figures of the summary: gaps of justified lines, and how full the
  // pages are.
  void Summarise() {
    for (size_t p = 0; p < Pages.size(); ++p) {
      int used = 0;
      bool cover = false;
      for (size_t index : Pages[p]) {
        const TOutLine& l = Stream[index];
        cover = cover || l.Cover;
        used += l.Pad + l.Height();
        if (l.Hyphenated) ++Summary.HyphenatedLines;
        if (l.Ratio <= 0) continue;
        ++Summary.JustifiedLines;
        if (l.Ratio <= kLooseGap + 1e-9) ++Summary.WithinLoose;
        if (l.Ratio > Summary.LargestGap) {
          Summary.LargestGap = l.Ratio;
          Summary.LargestGapPage = static_cast<int>(p);
        }
      }
      if (cover || Pages[p].empty()) continue;
      const size_t after = Pages[p].back() + 1;
      const bool chapterEnd = after >= Stream.size() || Stream[after].Break;
      const double fill = double(used) / double(G.LineLimit() - G.TopMargin);
      if (chapterEnd && fill < Summary.ChapterEndFill) {
        Summary.ChapterEndFill = fill;
        Summary.EmptiestChapterEnd = static_cast<int>(p);
      } else if (!chapterEnd && fill < Summary.EmptiestFill) {
        Summary.EmptiestFill = fill;
        Summary.EmptiestPage = static_cast<int>(p);
      }
    }
  }

  BookSpec Finish() {
    BookSpec book;
    book.Header = Header;
    for (size_t i = 0; i < AnchorNames.size(); ++i) book.Anchors.push_back({AnchorNames[i], AnchorPage[i]});
    for (const std::vector<size_t>& lines : Pages) {
      PageSpec page;
      for (size_t index : lines) {
        const TOutLine& l = Stream[index];
        if (l.Pad > 0) {
          LineSpec pad;
          pad.Height = pad.Ascent = l.Pad;
          page.Lines.push_back(std::move(pad));
        }
        LineSpec spec;
        spec.Width = l.Width();
        spec.LeftIndent = l.LeftIndent;
        spec.RightIndent = l.RightIndent;
        spec.Align = l.Align;
        if (l.Cover) {
          // The cover is placed at the page origin, outside the flow of
          // lines: its line takes no room.
          spec.Height = spec.Ascent = spec.Descent = 0;
        } else if (l.Gap > 0) {
          spec.Width = 0;
          spec.Height = spec.Ascent = l.Gap;
          spec.Descent = 0;
        } else {
          spec.Ascent = l.Ascent;
          spec.Descent = l.Descent;
          spec.Height = l.Ascent + l.Descent;
        }
        for (const TBox& b : l.Boxes) spec.Items.push_back({b.Code, b.Style});
        page.Lines.push_back(std::move(spec));
      }
      book.Pages.push_back(std::move(page));
    }
    book.Styles = Styles.Records();
    Summary.Pages = static_cast<int>(book.Pages.size());
    Summary.Pictures = static_cast<int>(Pictures.Count());
    book.Images = Pictures.Take();
    return book;
  }

  const TDocument& Doc;
  const TBookSettings& S;
  const TCompileOptions& Options;
  TPageGeometry G;
  BookHeaderSpec Header;
  TTextPainter Painter;
  TFace Body;
  TFaceMetrics BodyMetrics;
  int SpaceWidth = 0;
  int GridAscent = 0, GridDescent = 0, Grid = 0;
  int SpacePoints = 0;   // the size of the body face whose space is the word space
  std::vector<int> NarrowSizes;  // sizes whose space is 1, 2, ... pixels narrower
  std::unique_ptr<THyphenator> Hyph;
  TPictureList Pictures;
  TStyleList Styles;
  std::unique_ptr<TRgbaPicture> Tile;
  std::unique_ptr<TPageBackground> Background;
  std::map<std::string, int> AnchorIndex;
  std::vector<std::string> AnchorNames;
  std::vector<int> AnchorPage;
  std::vector<int> RefGuess;      // per anchor: the room its page number gets
  std::set<size_t> UsedRefs;      // anchors with a page reference
  std::vector<std::string> Pending;  // anchors waiting for the next line
  bool LastWasEntry = false;         // the block before was a line with \fill
  bool LastWasHeading = false;       // the block before was a heading (or its ornament)
  std::vector<TOutLine> Stream;
  std::vector<std::vector<size_t>> Pages;  // indices into Stream
  TLayoutSummary Summary;
};

}  // namespace

BookSpec TypesetBook(const TDocument& doc, const TCompileOptions& options) {
  try {
    return TTypesetter(doc, options).Run();
  } catch (const std::length_error& e) {
    throw TSourceError(doc.Blocks.empty() ? TSourcePos{} : doc.Blocks.back().Pos, e.what());
  }
}

std::vector<std::uint8_t> CompileBookFile(const std::string& sourcePath,
                                          const TCompileOptions& options) {
  const TDocument doc = ParseSourceFile(sourcePath);
  const BookSpec book = TypesetBook(doc, options);
  // Compressing the pictures is most of the time of a long book; the
  // container writer does it in one go, so the bar says what is going on.
  if (options.Progress)
    options.Progress(1, 1, "compressing " + std::to_string(book.Images.size()) + " pictures");
  return WriteBook(book);
}
