#include "tools/make/typeset.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "book/book_model.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/make/bookparts.h"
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
  bool PageRef = false;
  // A picture drawn once its place on the page is known (headings and
  // pictures that show the background through).
  std::function<ImageSpec(int page, int x, int top)> Paint;
};

struct TOutLine {
  std::vector<TBox> Boxes;
  std::uint8_t Align = laLeft;
  int LeftIndent = 0;
  int Ascent = 0, Descent = 0;
  int Gap = 0;              // > 0: a blank line this high
  bool Droppable = false;   // a gap that is left out at the top of a page
  bool KeepWithNext = false;
  bool Cover = false;
  bool Break = false;       // a page break, not a line
  std::vector<std::string> Anchors;
  TSourcePos Pos;

  int Width() const {
    int w = 0;
    for (const TBox& b : Boxes) w += b.Width;
    return w;
  }
  int Height() const { return Gap > 0 ? Gap : Ascent + Descent; }
};

// A word: boxes with no space between them, and the anchors set in it.
struct TWord {
  std::vector<TBox> Boxes;
  std::vector<std::string> Anchors;
  bool FillBefore = false;  // \fill stands between this word and the one before
  int Width() const {
    int w = 0;
    for (const TBox& b : Boxes) w += b.Width;
    return w;
  }
};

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
    const long total = static_cast<long>(Doc.Blocks.size());
    for (size_t i = 0; i < Doc.Blocks.size(); ++i) {
      Block(Doc.Blocks[i]);
      if (Options.Progress && (i % 16 == 0 || i + 1 == Doc.Blocks.size()))
        Options.Progress(static_cast<long>(i + 1), total, "laying out");
    }
    FlushPendingAnchors();
    Paginate();
    Place();
    return Finish();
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
    SpaceWidth = Painter.Width(Body, " ");
    RefWidth = Painter.Width(Body, "0000");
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
    if (!S.Cover.empty()) {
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
    const std::string key = "w|" + face.Name + "|" + std::to_string(face.Size) + "|" +
                            std::to_string(face.Flags) + "|" + Hex(colour) + "|" + text;
    TBox box;
    box.Code = Pictures.Add(TextPicture(face, m, text, colour), key);
    box.Style = link.empty() ? static_cast<std::uint16_t>(GlyphStyle) : Styles.LinkStyle(link, skGif);
    const ImageSpec& p = Pictures.At(box.Code);
    box.Width = p.Width;
    box.Ascent = p.Ascent;
    box.Below = p.Height - p.Ascent;
    return box;
  }

  TBox SpaceBox(bool stretch) const {
    TBox box;
    box.Code = stretch ? 32 : 31;
    box.Style = kBodyStyle;
    box.Width = SpaceWidth;
    box.Ascent = BodyMetrics.Ascent;
    box.Below = BodyMetrics.Descent;
    box.Stretch = stretch;
    return box;
  }

  TBox RefBox(int anchor) const {
    TBox box;
    box.Code = static_cast<std::uint16_t>(anchor);
    box.Style = PageRefStyle;
    box.Width = RefWidth;
    box.Ascent = BodyMetrics.Ascent;
    box.Below = BodyMetrics.Descent;
    box.PageRef = true;
    return box;
  }

  // ---- Blocks -----------------------------------------------------------------

  void Block(const TBlock& b) {
    if (b.What != TBlock::Kind::Paragraph) LastWasEntry = false;
    switch (b.What) {
      case TBlock::Kind::Paragraph: return Paragraph(b);
      case TBlock::Kind::Heading: return Heading(b);
      case TBlock::Kind::Picture: return Picture(b);
      case TBlock::Kind::PageBreak: {
        TOutLine brk;
        brk.Break = true;
        brk.Pos = b.Pos;
        Stream.push_back(brk);
        return;
      }
      case TBlock::Kind::Space: {
        if (b.Pixels >= G.LineLimit() - G.TopMargin) Fail(b.Pos, "\\space " + std::to_string(b.Pixels) + " is higher than the page's text area");
        TOutLine gap;
        gap.Gap = b.Pixels;
        gap.Pos = b.Pos;
        Stream.push_back(gap);
        return;
      }
    }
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

  // Words of a paragraph, every text span a picture.
  std::vector<TWord> Words(const TBlock& b) {
    std::vector<TWord> words(1);
    std::vector<std::string> anchors;
    bool fill = false;
    auto endWord = [&] {
      if (!words.back().Boxes.empty()) words.emplace_back();
    };
    for (const TSpan& s : b.Spans) {
      switch (s.What) {
        case TSpan::Kind::Space: endWord(); break;
        case TSpan::Kind::Fill:
          endWord();
          fill = true;
          break;
        case TSpan::Kind::Anchor: anchors.push_back(s.Text); break;
        case TSpan::Kind::PageRef: {
          const auto found = AnchorIndex.find(s.Text);
          if (found == AnchorIndex.end())
            Fail(s.Pos, "{page:" + s.Text + "}: the book has no anchor \"" + s.Text + "\"");
          TWord& w = words.back();
          // The number is drawn in the font selected last: a space item of
          // the body font just before it selects that font.
          if (!w.Boxes.empty()) w.Boxes.push_back(SpaceBox(false));
          w.Boxes.push_back(RefBox(found->second));
          break;
        }
        case TSpan::Kind::Text: {
          if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
          TFace face = Body;
          face.Flags = s.Flags;
          std::uint32_t colour = S.TextColor;
          // Links show in the link colour only: an underline drawn into the
          // word pictures would break at every space between them.
          if (!s.Link.empty()) colour = S.LinkColor;
          for (const std::string& piece : SplitToFit(face, s.Text)) {
            if (piece.size() < s.Text.size() && !words.back().Boxes.empty()) endWord();
            words.back().Boxes.push_back(WordBox(face, piece, colour, s.Link));
          }
          break;
        }
      }
      if (!words.back().Boxes.empty()) {
        TWord& w = words.back();
        w.Anchors.insert(w.Anchors.end(), anchors.begin(), anchors.end());
        anchors.clear();
        if (fill && w.Boxes.size() == 1) {
          w.FillBefore = true;
          fill = false;
        }
      }
    }
    if (words.back().Boxes.empty()) words.pop_back();
    if (!anchors.empty()) {
      if (words.empty()) Pending.insert(Pending.end(), anchors.begin(), anchors.end());
      else words.back().Anchors.insert(words.back().Anchors.end(), anchors.begin(), anchors.end());
    }
    return words;
  }

  // A text too wide for the column is cut into pieces that fit.
  std::vector<std::string> SplitToFit(const TFace& face, const std::string& text) {
    const int limit = G.ColumnWidth() - std::max(S.Indent, 0);
    if (Painter.Width(face, text) <= limit) return {text};
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
      if (!piece.empty() && Painter.Width(face, piece + c) > limit) {
        pieces.push_back(piece);
        piece.clear();
      }
      piece.push_back(c);
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
  }

  // Width a word adds at the start of a line: a page reference opening a
  // line gets its font-selecting space.
  int LeadWidth(const TWord& w) const {
    return w.Width() + (w.Boxes.front().PageRef ? SpaceWidth : 0);
  }

  // Where the lines of a paragraph start: indices into words, the last one
  // words.size(). Chosen for the least sum of squared leftover space over
  // every line but the last (which may stay short), so that justified lines
  // are evenly filled rather than loose after a greedy break. Every word
  // fits a line on its own (SplitToFit has seen to that).
  std::vector<size_t> Breaks(const std::vector<TWord>& words, int firstAvail, int avail) const {
    const size_t n = words.size();
    constexpr double kNone = 1e300;
    std::vector<double> best(n + 1, kNone);
    std::vector<size_t> from(n + 1, 0);
    best[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      if (best[i] == kNone) continue;
      const int room = i == 0 ? firstAvail : avail;
      long width = LeadWidth(words[i]);
      for (size_t j = i + 1; j <= n; ++j) {
        if (j > i + 1) width += SpaceWidth + words[j - 1].Width();
        if (width > room && j > i + 1) break;
        const double slack = std::max<long>(room - width, 0);
        const double cost = best[i] + (j == n ? 0.0 : slack * slack);
        if (cost < best[j]) {
          best[j] = cost;
          from[j] = i;
        }
      }
    }
    std::vector<size_t> starts{n};
    for (size_t j = n; j > 0; j = from[j]) starts.push_back(from[j]);
    return std::vector<size_t>(starts.rbegin(), starts.rend());
  }

  void Paragraph(const TBlock& b) {
    std::vector<TWord> words = Words(b);
    if (words.empty()) return;
    bool hasFill = false;
    for (const TWord& w : words) hasFill = hasFill || w.FillBefore;
    // Lines with \fill in a row form a list (a table of contents): no
    // paragraph space between them.
    if (!(hasFill && LastWasEntry)) AddGap(S.ParagraphSpace, b.Pos);
    LastWasEntry = hasFill;
    if (hasFill) return Entry(b, words);

    const int column = G.ColumnWidth();
    const bool indentFirst = b.Align == TAlign::Justify || b.Align == TAlign::Left;
    const int firstIndent = indentFirst ? S.Indent : 0;
    std::vector<TOutLine> lines;
    const std::vector<size_t> breaks = Breaks(words, column - firstIndent, column);
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
      TOutLine line;
      line.Pos = b.Pos;
      line.LeftIndent = k == 0 ? firstIndent : 0;
      for (size_t i = breaks[k]; i < breaks[k + 1]; ++i) {
        const TWord& w = words[i];
        if (i > breaks[k]) line.Boxes.push_back(SpaceBox(true));
        else if (w.Boxes.front().PageRef) line.Boxes.push_back(SpaceBox(false));
        line.Boxes.insert(line.Boxes.end(), w.Boxes.begin(), w.Boxes.end());
        line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
      }
      lines.push_back(std::move(line));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      TOutLine& l = lines[i];
      const bool last = i + 1 == lines.size();
      switch (b.Align) {
        case TAlign::Left: l.Align = laLeft; break;
        case TAlign::Right: l.Align = laRight; break;
        case TAlign::Centre: l.Align = laCentre; break;
        case TAlign::Justify: l.Align = last ? laLeft : laJustify; break;
      }
      Measure(l, S.Leading);
      AddLine(std::move(l));
    }
  }

  // A line with \fill: kept on one line, its only stretching space at the
  // fill, so that what follows the fill lands at the column's right edge.
  void Entry(const TBlock& b, const std::vector<TWord>& words) {
    TOutLine line;
    line.Pos = b.Pos;
    line.Align = laJustify;
    for (size_t i = 0; i < words.size(); ++i) {
      const TWord& w = words[i];
      if (i > 0 || w.Boxes.front().PageRef) line.Boxes.push_back(SpaceBox(w.FillBefore));
      line.Boxes.insert(line.Boxes.end(), w.Boxes.begin(), w.Boxes.end());
      line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
    }
    if (line.Width() > G.ColumnWidth())
      Fail(b.Pos, "this line with \\fill is " + std::to_string(line.Width()) +
                      " pixels wide; the column is " + std::to_string(G.ColumnWidth()));
    Measure(line, S.Leading);
    AddLine(std::move(line));
  }

  void Heading(const TBlock& b) {
    TFace face{S.HeadingFont, b.Level == 1 ? S.HeadingSize : std::max(4, S.HeadingSize * 2 / 3),
               static_cast<std::uint8_t>(b.Level == 1 ? 0 : sfBold)};
    const TFaceMetrics m = Painter.Metrics(face);
    const int space = Painter.Width(face, " ");
    const int column = G.ColumnWidth();
    AddGap(b.Level == 1 ? 2 * BodyMetrics.Height() : BodyMetrics.Height(), b.Pos);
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

  void Picture(const TBlock& b) {
    if (!b.Link.empty()) CheckLink(b.Link, b.Pos);
    auto picture = std::make_shared<TRgbaPicture>(LoadPicture(b.Picture, b.Pos));
    const int w = picture->Width, h = picture->Height;
    if (w > G.ColumnWidth())
      Fail(b.Pos, b.Picture + " is " + std::to_string(w) + " pixels wide; the column is " +
                      std::to_string(G.ColumnWidth()));
    AddGap(S.ParagraphSpace, b.Pos);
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
    AddLine(std::move(line));
  }

  // ---- Pages ------------------------------------------------------------------

  // Height from line i on through the lines it keeps with (up to the first
  // line that does not keep with the next).
  int GroupHeight(size_t i) const {
    int h = 0;
    for (size_t k = i; k < Stream.size() && !Stream[k].Break; ++k) {
      h += Stream[k].Height();
      if (!Stream[k].KeepWithNext && Stream[k].Gap == 0) break;
    }
    return h;
  }

  void Paginate() {
    Pages.emplace_back();
    int y = G.TopMargin;
    auto newPage = [&] {
      Pages.emplace_back();
      y = G.TopMargin;
    };
    for (size_t i = 0; i < Stream.size(); ++i) {
      TOutLine& l = Stream[i];
      std::vector<size_t>& page = Pages.back();
      if (l.Break) {
        if (!page.empty()) newPage();
        continue;
      }
      if (l.Gap > 0 && l.Droppable && page.empty()) continue;
      const int need = l.KeepWithNext ? GroupHeight(i) : l.Height();
      if (!page.empty() && y + need >= G.LineLimit()) {
        newPage();
        if (l.Gap > 0 && l.Droppable) continue;
      }
      Pages.back().push_back(i);
      y += l.Height();
    }
    if (Pages.size() > 1 && Pages.back().empty()) Pages.pop_back();
    if (Pages.size() > TLoadLimits().MaxPages) Fail(Doc.Blocks.back().Pos, "the book has too many pages");
  }

  // Positions the boxes of each line as the reader will, draws the pictures
  // that depend on where they land, and notes the anchors' pages.
  void Place() {
    const int column = G.ColumnWidth();
    for (size_t p = 0; p < Pages.size(); ++p) {
      const int page = static_cast<int>(p);
      const int x0 = G.ColumnX(page);
      int y = G.TopMargin;
      for (size_t index : Pages[p]) {
        TOutLine& l = Stream[index];
        for (const std::string& a : l.Anchors) AnchorPage[static_cast<size_t>(AnchorIndex.at(a))] = page;
        const int width = l.Width();
        int x = x0 + l.LeftIndent;
        if (l.Align == laRight) x = x0 + column - width;
        else if (l.Align == laCentre) x = x0 + l.LeftIndent + (column - (width + l.LeftIndent)) / 2;
        for (TBox& b : l.Boxes) {
          if (b.Paint) {
            b.Code = Pictures.Add(b.Paint(page, x, y + l.Ascent - b.Ascent));
            b.Paint = nullptr;
          }
          x += b.Width;
        }
        y += l.Height();
      }
    }
  }

  BookSpec Finish() {
    BookSpec book;
    book.Header = Header;
    for (size_t i = 0; i < AnchorNames.size(); ++i) {
      if (AnchorPage[i] < 0) AnchorPage[i] = static_cast<int>(Pages.size()) - 1;
      book.Anchors.push_back({AnchorNames[i], AnchorPage[i]});
    }
    for (const std::vector<size_t>& lines : Pages) {
      PageSpec page;
      for (size_t index : lines) {
        const TOutLine& l = Stream[index];
        LineSpec spec;
        spec.Width = l.Width();
        spec.LeftIndent = l.LeftIndent;
        spec.RightIndent = 0;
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
  int SpaceWidth = 0, RefWidth = 0;
  TPictureList Pictures;
  TStyleList Styles;
  std::unique_ptr<TRgbaPicture> Tile;
  std::unique_ptr<TPageBackground> Background;
  std::map<std::string, int> AnchorIndex;
  std::vector<std::string> AnchorNames;
  std::vector<int> AnchorPage;
  std::vector<std::string> Pending;  // anchors waiting for the next line
  bool LastWasEntry = false;         // the block before was a line with \fill
  std::vector<TOutLine> Stream;
  std::vector<std::vector<size_t>> Pages;  // indices into Stream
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
  return WriteBook(book, nullptr, CompilerStreams);
}
