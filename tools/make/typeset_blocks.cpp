#include "tools/make/typesetter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "book/book_model.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/common/cp1252.h"
#include "tools/make/pagebreak.h"

namespace typeset_detail {

ImageSpec TTypesetter::Opaque(std::vector<std::uint32_t> pixels, int w, int h, int ascent) {
  ImageSpec image;
  image.Width = w;
  image.Height = h;
  image.Ascent = ascent;
  image.Pixels = std::move(pixels);
  return image;
}

// A word's picture is its face's cell; text beyond code page 1252 (marks
// stacked on capitals, scripts of taller faces) gets a picture as tall as
// its ink, reaching into the leading above or below the line, so that no
// mark is cut off. Text inside the code page keeps the cell, so that the
// books it made before stay the same.
// A raised (or lowered) word's picture is the same cell with its ascent
// (the reader's baseline) moved by raise.
ImageSpec TTypesetter::TextPicture(const TFace& face, const TFaceMetrics& m,
                                   const std::string& text, std::uint32_t colour, int raise) {
  const int w = std::max(1, Painter.Width(face, text));
  int ascent = m.Ascent, descent = m.Descent;
  std::string cp1252, bad;
  if (!Utf8ToCp1252(text, cp1252, bad)) {
    const auto [above, below] = Painter.Ink(face, text);
    ascent = std::max(ascent, above);
    descent = std::max(descent, below);
  }
  const int top = ascent - m.Ascent;  // the cell's top in the picture
  ascent = std::max(0, ascent + raise);
  descent = std::max(0, descent - raise);
  const int h = std::max(1, ascent + descent);
  std::vector<std::uint32_t> under(size_t(w) * size_t(h), Settings.TransparentColor);
  return Opaque(Painter.Draw(face, text, colour, 0, top, std::move(under), w, h), w, h, ascent);
}

int TTypesetter::ScriptRaise(const TSpan& s) {
  if (s.Script == 0) return 0;
  const TFaceMetrics m = Painter.Metrics(SpanFace(s));
  const double em = Settings.FontSize * 96.0 / 72.0;
  // A third of the em up, a sixth down, as far as the line's grid height
  // lets them go (a taller line would leave the grid).
  if (s.Script > 0)
    return std::max(0, std::min(static_cast<int>(std::lround(em / 3)), GridAscent - m.Ascent));
  return -std::max(0, std::min(static_cast<int>(std::lround(em / 6)),
                               GridDescent - Settings.Leading - m.Descent));
}

// The box of a piece of running text: a keyed text picture, stored once.
TBox TTypesetter::WordBox(const TFace& face, const std::string& text, std::uint32_t colour,
                          const std::string& link, int raise) {
  const TFaceMetrics m = Painter.Metrics(face);
  TBox box;
  // "w|name|size|flags|colour|text", made in one piece.
  std::string& key = WordKeyScratch;
  key.clear();
  key.append("w|").append(face.Name).append("|").append(std::to_string(face.Size));
  key.append("|").append(std::to_string(face.Flags)).append("|").append(Hex(colour));
  if (raise != 0) key.append("|^").append(std::to_string(raise));
  key.append("|").append(text);
  auto found = WordNumbers.find(key);
  if (found == WordNumbers.end()) {
    TWordPicture& word = WordTable.emplace_back();
    word.Key = key;
    if (Encoder) {
      // Drawn now and compressed beside the typesetting.
      word.Picture = std::make_shared<ImageSpec>(TextPicture(face, m, text, colour, raise));
      std::shared_future<std::vector<std::uint8_t>> encoded = Encoder->Encode(word.Picture);
      word.Picture->Encoded = std::move(encoded);
      word.Picture->EncodedLevel = Options.Streams->Level;
      word.Picture->EncodedSplit = Options.Streams->Split;
    } else {
      word.Face = face;
      word.Metrics = m;
      word.Text = text;
      word.Colour = colour;
      word.Raise = raise;
    }
    found = WordNumbers.emplace(key, static_cast<int>(WordTable.size() - 1)).first;
  }
  box.Word = found->second;
  box.Style = link.empty() ? static_cast<std::uint16_t>(GlyphStyle) : Styles.LinkStyle(link, skGif);
  box.Width = std::max(1, Painter.Width(face, text));
  box.Ascent = std::max(0, m.Ascent + raise);
  box.Below = std::max(1, m.Height()) - m.Ascent - raise;
  return box;
}

// The picture of a word at its first place: handed over once its
// compression is done (the encoder reads the pixels until then), else
// drawn now.
ImageSpec TTypesetter::PlacedWord(int number) {
  TWordPicture& word = WordTable[static_cast<size_t>(number)];
  if (!word.Picture)
    return TextPicture(word.Face, word.Metrics, word.Text, word.Colour, word.Raise);
  word.Picture->Encoded.wait();
  ImageSpec picture = std::move(*word.Picture);
  word.Picture.reset();
  return picture;
}

// A space; inside a link it carries the link, so that the link's area
// has no holes.
TBox TTypesetter::SpaceBox(bool stretch, const std::string& link) {
  TBox box;
  box.Code = stretch ? 32 : 31;
  box.Style = Styles.SpaceStyle(Settings.Font, SpacePoints, Settings.TextColor, link);
  box.Width = SpaceWidth;
  if (!link.empty()) box.More().Link = link;
  const TFaceMetrics m = Painter.Metrics(TFace{Settings.Font, SpacePoints, 0});
  box.Ascent = m.Ascent;
  box.Below = m.Descent;
  box.Stretch = stretch;
  return box;
}

// A page number the compiler draws: a linked picture of the digits, as
// wide as the room the number was given.
TBox TTypesetter::RefBox(int anchor, bool right) {
  TBox box;
  box.RefAnchor = anchor;
  box.RefRight = right;
  box.Style = Styles.LinkStyle("#" + AnchorNames[static_cast<size_t>(anchor)], skGif);
  box.Width = RefGuess[static_cast<size_t>(anchor)];
  box.Ascent = BodyMetrics.Ascent;
  box.Below = BodyMetrics.Descent;
  return box;
}

ImageSpec TTypesetter::NumberPicture(const std::string& digits, int width, bool right) {
  const int w = std::max(1, width), h = std::max(1, BodyMetrics.Height());
  const int x = right ? w - Painter.Width(Body, digits) : 0;
  std::vector<std::uint32_t> under(size_t(w) * size_t(h), Settings.TransparentColor);
  return Opaque(Painter.Draw(Body, digits, Settings.TextColor, x, 0, std::move(under), w, h), w, h,
                BodyMetrics.Ascent);
}

// Invisible room (all of it the transparent colour) that pushes what
// follows a \fill to the column's edge.
TBox TTypesetter::FillerBox(int width, const std::string& link) {
  TBox box;
  box.Style = link.empty() ? static_cast<std::uint16_t>(GlyphStyle) : Styles.LinkStyle(link, skGif);
  box.Width = width;
  box.Ascent = 1;
  box.More().Key = "f|" + std::to_string(width);
  box.More().Paint = [this, width](int, int, int) {
    return ImageSpec::Solid(width, 1, Settings.TransparentColor, 1);
  };
  return box;
}

// Pictures ready to be drawn: page numbers once their page is known.
void TTypesetter::Resolve(TBox& b) {
  if (b.RefAnchor < 0) return;
  const std::string digits = std::to_string(AnchorPage[static_cast<size_t>(b.RefAnchor)]);
  const int width = b.Width;
  const bool right = b.RefRight;
  b.More().Key = "r|" + digits + "|" + std::to_string(width) + "|" + (right ? "r" : "l");
  b.More().Paint = [this, digits, width, right](int, int, int) {
    return NumberPicture(digits, width, right);
  };
  b.RefAnchor = -1;
}

// True when some page number needs more room than it was given.
bool TTypesetter::GrowPageNumbers() {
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

TBox TTypesetter::Hairline(int width, int ascent) const {
  TBox box;
  box.Style = GlyphStyle;
  box.Width = width;
  box.Ascent = ascent;
  box.Below = 1 - ascent;
  box.More().Key = "h|" + std::to_string(width) + "|" + std::to_string(ascent);
  box.More().Paint = [this, width, ascent](int, int, int) {
    return ImageSpec::Solid(width, 1, Settings.TextColor, ascent);
  };
  return box;
}

// Marks the lines a block added (gaps apart) with the block and their place.
void TTypesetter::NumberLines(size_t from, int block) {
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

void TTypesetter::Block(const TBlock& b, bool beforeBreak) {
  Current = &b;
  if (b.What != TBlock::Kind::Paragraph) LastWasEntry = false;
  const bool afterHeading = LastWasHeading;
  switch (b.What) {
    case TBlock::Kind::Paragraph: Paragraph(b, beforeBreak); break;
    case TBlock::Kind::Heading: Heading(b); break;
    case TBlock::Kind::Picture: Picture(b, beforeBreak); break;
    case TBlock::Kind::Code: CodeBlock(b); break;
    case TBlock::Kind::Table: Table(b); break;
    case TBlock::Kind::Rule: Rule(b); break;
    case TBlock::Kind::PageBreak: {
      TOutLine brk;
      brk.Break = true;
      brk.Pos = b.Pos;
      Stream.push_back(brk);
      break;
    }
    case TBlock::Kind::Space: {
      if (b.Pixels >= Geometry.LineLimit() - Geometry.TopMargin)
        Fail(b.Pos, "\\space " + std::to_string(b.Pixels) + " is higher than the page's text area");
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

void TTypesetter::AddGap(int pixels, const TSourcePos& pos, bool shifts) {
  if (pixels <= 0) return;
  TOutLine gap;
  gap.Gap = pixels;
  gap.Droppable = true;
  gap.Shifts = shifts;
  gap.Pos = pos;
  Stream.push_back(gap);
}

void TTypesetter::AddLine(TOutLine line) {
  line.Anchors.insert(line.Anchors.begin(), Pending.begin(), Pending.end());
  Pending.clear();
  CallNotes(line);
  if (Current) AddQuoteRules(line, *Current);
  if (line.Height() >= Geometry.LineLimit() - Geometry.TopMargin)
    Fail(line.Pos, "this is " + std::to_string(line.Height()) +
                       " pixels high; the page's text area is " +
                       std::to_string(Geometry.LineLimit() - Geometry.TopMargin - 1));
  // The stream keeps every line of the book until it is placed: a line
  // keeps no room for boxes it will not get.
  line.Boxes.shrink_to_fit();
  Stream.push_back(std::move(line));
}

// The room between paragraphs: of a grid line or more, the text after it
// goes on on the grid (the room rounded up to whole lines); less, it is
// set as it is and the grid moves with it, so that a small paragraph-space
// shows (the grid comes back at the next heading, picture or page).
void TTypesetter::ParagraphGap(const TSourcePos& pos) {
  AddGap(Settings.ParagraphSpace, pos, Settings.ParagraphSpace < Grid);
}

// The line before (gaps apart) keeps with what comes next.
void TTypesetter::KeepWithPrevious() {
  for (auto it = Stream.rbegin(); it != Stream.rend(); ++it) {
    if (it->Break) return;
    if (it->Gap > 0) continue;
    it->KeepWithNext = true;
    return;
  }
}

// Anchors with no line after them (at the very end) go to the last line.
void TTypesetter::FlushPendingAnchors() {
  if (Pending.empty()) return;
  for (auto it = Stream.rbegin(); it != Stream.rend(); ++it)
    if (!it->Break && it->Gap == 0) {
      it->Anchors.insert(it->Anchors.end(), Pending.begin(), Pending.end());
      Pending.clear();
      return;
    }
  Fail(Doc.Blocks.back().Pos,
       "the anchor \"" + Pending.front() + "\" stands in a book with no text");
}

void TTypesetter::Measure(TOutLine& line, int leading) {
  int ascent = 0, below = 0;
  for (const TBox& b : line.Boxes) {
    ascent = std::max(ascent, b.Ascent);
    below = std::max(below, b.Below);
  }
  line.Ascent = ascent;
  line.Descent = below + leading;
}

// A body line: one grid step high, whatever its faces.
void TTypesetter::OnGrid(TOutLine& line) const {
  Measure(line, Settings.Leading);
  line.Ascent = std::max(line.Ascent, GridAscent);
  line.Descent = std::max(line.Descent, GridDescent);
  line.Grid = line.Ascent == GridAscent && line.Descent == GridDescent;
}

}  // namespace typeset_detail
