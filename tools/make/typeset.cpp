#include "tools/make/typeset.h"

#include "tools/make/typesetter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "book/book_model.h"
#include "base/outside_links.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/make/bookparts.h"
#include "tools/make/hyphenate.h"
#include "tools/make/linebreak.h"
#include "tools/make/pagebreak.h"
#include "tools/make/painter.h"

namespace typeset_detail {

BookSpec TTypesetter::Run() {
  Prepare();
  // The widths of page numbers depend on the pages, and the pages on the
  // widths: set the book again while a number needs more room than it
  // was given (widths only grow, so this ends).
  for (int pass = 0;; ++pass) {
    StartStream();
    const long total = static_cast<long>(Doc.Blocks.size());
    for (size_t i = 0; i < Doc.Blocks.size(); ++i) {
      // Notes after a chapter are set at page feet, not before its break.
      size_t next = i + 1;
      while (Doc.Blocks[i].Note == 0 && next < Doc.Blocks.size() && Doc.Blocks[next].Note > 0)
        ++next;
      const bool beforeBreak =
          next == Doc.Blocks.size() || Doc.Blocks[next].What == TBlock::Kind::PageBreak;
      const size_t before = Stream.size();
      if (Doc.Blocks[i].Note > 0) {
        NoteBlock(i);
      } else {
        Block(Doc.Blocks[i], beforeBreak);
        NumberLines(before, static_cast<int>(i));
      }
      Spend(i);
      if (pass == 0 && Options.Progress && (i % 16 == 0 || i + 1 == Doc.Blocks.size()))
        Options.Progress(static_cast<long>(i + 1), total, "laying out");
    }
    FlushPendingAnchors();
    Paginate();
    NoteAnchorPages();
    const bool grew = GrowPageNumbers();
    // Passes for hyphens at page turns (each may move the pages after), at
    // most eight: a hyphen that stays is a fault of looks only.
    const bool rebroken = pass < 8 && ForbidTurningHyphens();
    if (!(grew || rebroken) || pass >= 16) break;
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
        Options.Placed->push_back({static_cast<int>(p), l.Block, l.LineOfBlock, l.LinesOfBlock,
                                   l.Heading, l.KeepWithNext});
      }
  }
  return book;
}

// A book set once (no page references) needs a paragraph's or heading's
// text no more once its lines are made: a long book's text then does not
// stay in memory beside its lines. The block itself stays (its kind and
// place are asked for later); nothing made from it points into its spans.
void TTypesetter::Spend(size_t block) {
  // A hyphen at a page turn has the book set again without it (Run): a
  // book that hyphenates keeps its text, though not the memos.
  if (!Spent || MaySetAgain || Settings.Hyphenate) return;
  TBlock& b = Spent->Blocks[block];
  if (b.What == TBlock::Kind::Paragraph || b.What == TBlock::Kind::Heading)
    std::vector<TSpan>().swap(b.Spans);
}

void TTypesetter::Fail(const TSourcePos& pos, const std::string& message) const {
  throw TSourceError(pos, message);
}

TRgbaPicture TTypesetter::LoadPicture(const std::string& path, const TSourcePos& pos) const {
  TRgbaPicture picture;
  std::string error;
  if (!ReadPng(path, picture, error)) Fail(pos, path + ": " + error);
  return picture;
}

void TTypesetter::Prepare() {
  Geometry.BookWidth = Settings.Width;
  Geometry.BookHeight = Settings.Height;
  Geometry.LeftMargin = Settings.Margins[0];
  Geometry.TopMargin = Settings.Margins[1];
  Geometry.RightMargin = Settings.Margins[2];
  Geometry.BottomMargin = Settings.Margins[3];
  Geometry.FirstPairPage = Settings.FirstPairPage;
  Header = MakeHeader();
  CheckHeader();
  Painter.Shaper().SetLanguage(Settings.Language);

  Body = TFace{Settings.Font, Settings.FontSize, 0};
  CheckCoverage();
  BodyMetrics = Painter.Metrics(Body);
  ChooseSpaces();
  GridAscent = BodyMetrics.Ascent;
  int below = BodyMetrics.Descent;
  for (std::uint8_t flags : {emBold, emItalic, std::uint8_t(emBold | emItalic)}) {
    const TFaceMetrics m = Painter.Metrics(TFace{Settings.Font, Settings.FontSize, flags});
    GridAscent = std::max(GridAscent, m.Ascent);
    below = std::max(below, m.Descent);
  }
  std::vector<int> sizes = NarrowSizes;
  sizes.push_back(SpacePoints);
  for (int points : sizes) {
    const TFaceMetrics m = Painter.Metrics(TFace{Settings.Font, points, 0});
    GridAscent = std::max(GridAscent, m.Ascent);
    below = std::max(below, m.Descent);
  }
  // Code (blocks and inline), when the book has any, sits on the grid too.
  bool hasCode = false;
  for (const TBlock& b : Doc.Blocks) {
    hasCode = hasCode || b.What == TBlock::Kind::Code;
    for (const TSpan& sp : b.Spans) hasCode = hasCode || sp.Code;
  }
  const TFaceMetrics code = hasCode ? Painter.Metrics(CodeFace()) : TFaceMetrics{};
  if (code.Height() > 0) {
    GridAscent = std::max(GridAscent, code.Ascent);
    below = std::max(below, code.Descent);
  }
  GridDescent = below + Settings.Leading;
  Grid = GridAscent + GridDescent;
  PrepareHyphenation();
  if (BodyMetrics.Height() <= 0)
    Fail(Settings.GeometryPos,
         "the font \"" + Settings.Font + "\" gives no usable text (no font installed?)");
  if (Styles.TextStyle(Settings.Font, Settings.FontSize, 0, Settings.TextColor) != BodyStyle)
    throw std::logic_error("the body style is not style 5");

  // Image 0: the cover, or a pixel no item uses (code 0 is placed at the
  // page origin, so nothing else may be image 0).
  Pictures.Reserve();
  for (int d = 0; d < 10; ++d) Pictures.Reserve();
  if (!Settings.Cover.empty()) {
    const TRgbaPicture cover = LoadPicture(Settings.Cover, Settings.CoverPos);
    const int w = Geometry.ViewWidth(0), h = Geometry.BookHeight;
    if (cover.Width != w || cover.Height != h)
      Fail(Settings.CoverPos, "the cover is " + std::to_string(cover.Width) + " x " +
                                  std::to_string(cover.Height) + " pixels; the cover page is " +
                                  std::to_string(w) + " x " + std::to_string(h));
    Pictures.Set(CoverImage,
                 Opaque(Composite(cover, std::vector<std::uint32_t>(cover.Pixels.size(), 0xFFFFFF)),
                        w, h, h));
  } else {
    Pictures.Set(CoverImage, ImageSpec::Solid(1, 1, Settings.TransparentColor, 1));
  }
  const TFace digits{Settings.Font, Settings.NumberSize, 0};
  const TFaceMetrics dm = Painter.Metrics(digits);
  for (int d = 0; d < 10; ++d) {
    const std::string text(1, static_cast<char>('0' + d));
    Pictures.Set(static_cast<std::uint16_t>(FirstDigitPicture + d),
                 TextPicture(digits, dm, text, Settings.TextColor));
  }
  if (!Settings.Background.empty()) {
    Tile = std::make_unique<TRgbaPicture>(LoadPicture(Settings.Background, Settings.BackgroundPos));
    const std::vector<std::uint32_t> opaque =
        Composite(*Tile, std::vector<std::uint32_t>(Tile->Pixels.size(), 0xFFFFFF));
    Header.BackgroundImage = Pictures.Add(Opaque(opaque, Tile->Width, Tile->Height, Tile->Height));
  }
  Background = std::make_unique<TPageBackground>(Geometry, Tile.get());

  CollectAnchors();
  RefGuess.assign(AnchorNames.size(), Painter.Width(Body, "0"));
}

// The space between words: a third of the em, as a book sets it (the
// face's own space is often narrower), drawn by the reader as the space of
// the body face at the size that gives that width; and one pixel narrower
// for lines that must shrink a little.
void TTypesetter::ChooseSpaces() {
  const int own = Painter.ReaderWidth(Body, " ");
  SpacePoints = Settings.FontSize;
  SpaceWidth = own;
  const int third = static_cast<int>(std::lround(Settings.FontSize * 96.0 / 72.0 / 3.0));
  for (int points = Settings.FontSize + 1; third > own && points <= 2 * Settings.FontSize;
       ++points) {
    const int w = Painter.ReaderWidth(TFace{Settings.Font, points, 0}, " ");
    if (w == third) {
      SpacePoints = points;
      SpaceWidth = w;
    }
    if (w >= third) break;
  }
  // Sizes whose spaces are 1, 2, ... pixels narrower, as far as they go.
  int points = SpacePoints - 1;
  for (int k = 1; k <= MaxShrink && SpaceWidth - k >= 1; ++k) {
    for (; points >= 4; --points) {
      const int w = Painter.ReaderWidth(TFace{Settings.Font, points, 0}, " ");
      if (w <= SpaceWidth - k) break;
    }
    if (points < 4 || Painter.ReaderWidth(TFace{Settings.Font, points, 0}, " ") != SpaceWidth - k)
      break;
    NarrowSizes.push_back(points);
  }
}

void TTypesetter::PrepareHyphenation() {
  if (!Settings.Hyphenate) {
    Summary.Hyphenation = "off (hyphenate: no)";
    return;
  }
  const std::string file = THyphenator::DictionaryFor(Settings.Language);
  if (file.empty()) {
    // Many languages have no patterns (and some break no words): the text
    // is set without hyphens, and the summary says why.
    Summary.Hyphenation = "soft hyphens only (no patterns for " + Settings.Language +
                          " in /usr/share/hyphen; the Debian hyphen-* packages install them)";
    static const THyphenator none;
    Hyph = &none;
    return;
  }
  try {
    Hyph = &THyphenator::Shared(file);
  } catch (const std::runtime_error& e) {
    Fail(Settings.LanguagePos, e.what());
  }
  Summary.Hyphenation = Settings.Language + " (" + file + ")";
}

void TTypesetter::StartStream() {
  Stream.clear();
  Pages.clear();
  Pending.clear();
  NoteLines.clear();
  NotesCalled.clear();
  LastWasEntry = false;
  LastWasHeading = false;
  if (Settings.Cover.empty()) return;
  TOutLine cover;
  cover.Cover = true;
  TBox box;
  box.Code = CoverImage;
  box.Style = PictureStyle;
  box.Width = Geometry.ViewWidth(0);
  cover.Boxes.push_back(box);
  cover.Pos = Settings.CoverPos;
  Stream.push_back(cover);
  TOutLine brk;
  brk.Break = true;
  Stream.push_back(brk);
}

BookHeaderSpec TTypesetter::MakeHeader() const {
  BookHeaderSpec h;
  h.Title = Settings.Title;
  h.Author = Settings.Author;
  h.Publisher = Settings.Publisher;
  h.Edition = Settings.Edition;
  h.BookWidth = Geometry.BookWidth;
  h.BookHeight = Geometry.BookHeight;
  h.LeftMargin = Geometry.LeftMargin;
  h.TopMargin = Geometry.TopMargin;
  h.RightMargin = Geometry.RightMargin;
  h.BottomMargin = Geometry.BottomMargin;
  h.BackgroundImage = -1;
  h.FirstDigitImage = FirstDigitPicture;
  h.ImageTransparency = Settings.Transparency;
  h.ImageTransparentColor = {static_cast<std::uint8_t>(Settings.TransparentColor),
                             static_cast<std::uint8_t>(Settings.TransparentColor >> 8),
                             static_cast<std::uint8_t>(Settings.TransparentColor >> 16)};
  h.ShowPrint = Settings.Print ? 1 : 0;
  h.FirstPairPage = Geometry.FirstPairPage;
  h.ShowSpine = Settings.Spine ? 1 : 0;
  h.SpineColor = Settings.SpineColor;
  h.HideAbout = Settings.About ? 0 : 1;
  return h;
}

// The reader's own check of the geometry, on the header as it will be
// stored.
void TTypesetter::CheckHeader() const {
  TBookHeader decoded;
  const std::vector<std::uint8_t> raw = EncodeHeader(Header);
  std::copy(raw.begin(), raw.end(), decoded.Raw.begin());
  decoded.Decode();
  try {
    CheckGeometry(decoded);
  } catch (const BookError& e) {
    Fail(Settings.GeometryPos, std::string("the reader would refuse this geometry: ") + e.what());
  }
  // The reader takes any margins; a book made here needs room for text.
  if (Geometry.LeftMargin < 0 || Geometry.RightMargin < 0 || Geometry.TopMargin < 0 ||
      Geometry.BottomMargin < 0 ||
      std::int64_t{Geometry.BookWidth} - Geometry.LeftMargin - Geometry.RightMargin < 1)
    Fail(Settings.GeometryPos, "the margins leave no text column in this geometry");
  if (Geometry.LineLimit() - Geometry.TopMargin < 1)
    Fail(Settings.GeometryPos, "the top and bottom margins leave no room for text");
}

void TTypesetter::CollectAnchors() {
  auto define = [&](const std::string& name, const TSourcePos& pos) {
    if (AnchorIndex.count(name)) Fail(pos, "the anchor \"" + name + "\" is set twice");
    AnchorIndex.emplace(name, static_cast<int>(AnchorNames.size()));
    AnchorNames.push_back(name);
    AnchorPage.push_back(-1);
  };
  for (const TBlock& b : Doc.Blocks) {
    for (const std::string& a : b.Anchors) define(a, b.Pos);
    ForEachSpan(b, [&](const TSpan& s) {
      MaySetAgain = MaySetAgain || s.What == TSpan::Kind::PageRef;
      if (s.What != TSpan::Kind::Anchor) return;
      define(s.Text, s.Pos);
      if (s.Note > 0) NoteOfCall.emplace(s.Text, s.Note);
    });
  }
  if (AnchorNames.size() > 65536) Fail(Doc.Blocks.back().Pos, "more than 65,536 anchors");
}

void TTypesetter::CheckLink(const std::string& link, const TSourcePos& pos) const {
  // Named in the message, but a megabyte link is not repeated whole.
  const auto fail = [&](const std::string& why) {
    constexpr std::size_t Shown = 200;
    Fail(pos,
         "the link \"" + link.substr(0, Shown) + (link.size() > Shown ? "...\" " : "\" ") + why);
  };
  if (link[0] == '#') {
    if (!AnchorIndex.count(link.substr(1))) fail("leads to no anchor of the book");
    return;
  }
  const OutsideLinkVerdict verdict = JudgeOutsideLink(link);
  if (verdict == OutsideLinkVerdict::OtherScheme)
    fail("is neither #anchor nor an http, https or mailto address");
  else if (verdict != OutsideLinkVerdict::Allowed)
    fail(OutsideLinkRefusal(verdict));
}

}  // namespace typeset_detail

using typeset_detail::TTypesetter;

namespace {

BookSpec Typeset(const TDocument& doc, const TCompileOptions& options, TDocument* spent) {
  try {
    return TTypesetter(doc, options, spent).Run();
  } catch (const std::length_error& e) {
    throw TSourceError(doc.Blocks.empty() ? TSourcePos{} : doc.Blocks.back().Pos, e.what());
  }
}

}  // namespace

BookSpec TypesetBook(const TDocument& doc, const TCompileOptions& options) {
  return Typeset(doc, options, nullptr);
}

namespace {

// Takes the document: it is spent in setting the book.
std::vector<std::uint8_t> CompileDocument(TDocument doc, const TCompileOptions& options) {
  if (options.Warnings) *options.Warnings = doc.Warnings;
  TCompileOptions early = options;
  early.Streams = &CompilerStreams;
  const BookSpec book = Typeset(doc, early, &doc);
  // Compressing the pictures is most of the time of a long book: the word
  // pictures are compressed on the other cores while the book is set
  // (TCompileOptions::Streams), the rest and the chunks by the container
  // writer in one go, so the bar says what is going on.
  if (options.Progress)
    options.Progress(1, 1, "compressing " + std::to_string(book.Images.size()) + " pictures");
  return WriteBook(book, nullptr, CompilerStreams);
}

}  // namespace

std::vector<std::uint8_t> CompileBookFile(const std::string& sourcePath,
                                          const TCompileOptions& options) {
  return CompileDocument(ParseSourceFile(sourcePath), options);
}

std::vector<std::uint8_t> CompileBookText(const std::string& text, const std::string& file,
                                          const std::string& folder,
                                          const TCompileOptions& options) {
  return CompileDocument(ParseSource(text, file, folder), options);
}
