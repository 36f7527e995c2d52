#include "tools/make/typesetter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "book/book_model.h"
#include "book/loader.h"
#include "styles/styles.h"
#include "tools/make/break_points.h"
#include "tools/make/fit_cut.h"
#include "tools/make/french_spacing.h"
#include "tools/make/pagebreak.h"

namespace typeset_detail {

// Words of a paragraph, made once per block and kept for the later
// passes (they depend on the block alone); anchors the block left for the
// next line are left again.
const std::vector<TWord>& TTypesetter::Words(const TBlock& b, bool hyphenate,
                                             const TBidiLevels** levels) {
  const auto key = std::make_pair(&b, hyphenate);
  if (!MaySetAgain) WordsMemo.clear();
  auto found = WordsMemo.find(key);
  if (found == WordsMemo.end()) {
    const size_t pendingBefore = Pending.size();
    TWordsMemo memo;
    memo.Words = MakeWords(b, hyphenate);
    memo.Pending.assign(Pending.begin() + static_cast<std::ptrdiff_t>(pendingBefore),
                        Pending.end());
    // The words as the bidirectional algorithm reads them (a page number
    // reads as a digit).
    std::vector<std::string> texts;
    texts.reserve(memo.Words.size());
    for (const TWord& w : memo.Words) {
      std::string& t = texts.emplace_back();
      for (const TPart& part : w.Parts) t += part.RefAnchor >= 0 ? "0" : part.Text;
    }
    memo.Levels = ResolveLevels(texts, Settings.Direction);
    found = WordsMemo.emplace(key, std::move(memo)).first;
  } else {
    Pending.insert(Pending.end(), found->second.Pending.begin(), found->second.Pending.end());
  }
  if (levels) *levels = &found->second.Levels;
  return found->second.Words;
}

// Words of a paragraph; `hyphenate` finds their break points.
std::vector<TWord> TTypesetter::MakeWords(const TBlock& b, bool hyphenate) {
  std::vector<TWord> words;
  words.reserve(b.Spans.size() + 1);  // a word takes a span at least
  words.emplace_back();
  std::vector<std::string> anchors;
  bool fill = false;
  auto endWord = [&] {
    if (!words.back().Parts.empty()) words.emplace_back();
  };
  const bool french = IsFrench(Settings.Language);
  std::string glued;  // a text after a space kept unbroken: the space, then the text
  bool glue = false;
  for (size_t si = 0; si < b.Spans.size(); ++si) {
    const TSpan& s = b.Spans[si];
    switch (s.What) {
      case TSpan::Kind::Space:
        glue = french && KeepsSpaceUnbroken(b.Spans, si);
        if (!glue) endWord();
        break;
      case TSpan::Kind::Break:
        if (!words.back().Parts.empty())
          words.back().BreakAfter = true;
        else if (words.size() > 1)
          words[words.size() - 2].BreakAfter = true;
        endWord();
        break;
      case TSpan::Kind::Fill:
        endWord();
        fill = true;
        break;
      case TSpan::Kind::Anchor: anchors.push_back(s.Text); break;
      case TSpan::Kind::Picture: {
        if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
        TPart part;
        part.Link = s.Link;
        part.Picture = InlinePicture(s);
        words.back().Parts.push_back(std::move(part));
        break;
      }
      case TSpan::Kind::PageRef: {
        TPart part;
        part.RefAnchor = RefAnchorOf(s);
        words.back().Parts.push_back(part);
        break;
      }
      case TSpan::Kind::Text: {
        if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
        const TFace face = SpanFace(s);
        // Links show in the link colour only: an underline drawn into the
        // word pictures would break at every space between them.
        const std::uint32_t colour = s.Link.empty() ? Settings.TextColor : Settings.LinkColor;
        if (glue) glued.assign(NoBreakSpace).append(s.Text);
        const std::string& text = glue ? glued : s.Text;
        glue = false;
        std::vector<std::string> cut = SplitToFit(face, text);
        const bool breakable = hyphenate && s.Link.empty() && !s.Code && Hyph;
        // A word too wide is broken where its patterns or, failing them,
        // any letter let it fit (tools/make/typeset_long_words.cpp); only
        // what that cannot set is cut into pieces.
        const std::vector<THyphenPoint>* points = nullptr;
        if (breakable) points = cut.empty() ? &HyphenPoints(text) : LongWordPoints(face, text);
        if (points) cut.clear();
        const size_t pieces = cut.empty() ? 1 : cut.size();
        for (size_t k = 0; k < pieces; ++k) {
          if (pieces > 1 && !words.back().Parts.empty()) endWord();
          TWord& w = words.back();
          w.Parts.push_back({face, cut.empty() ? text : std::move(cut[k]), colour, s.Link, -1,
                             nullptr, ScriptRaise(s)});
          // Link text is never hyphenated, nor a piece cut to fit.
          if (points)
            for (const THyphenPoint& at : *points) w.Points.push_back({w.Parts.size() - 1, at});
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
    if (words.empty())
      Pending.insert(Pending.end(), anchors.begin(), anchors.end());
    else
      words.back().Anchors.insert(words.back().Anchors.end(), anchors.begin(), anchors.end());
  }
  return words;
}

// The anchor a page reference names, noted as used; no such anchor is an
// error.
int TTypesetter::RefAnchorOf(const TSpan& s) {
  const auto found = AnchorIndex.find(s.Text);
  if (found == AnchorIndex.end())
    Fail(s.Pos, "{page:" + s.Text + "}: the book has no anchor \"" + s.Text + "\"");
  UsedRefs.insert(static_cast<size_t>(found->second));
  return found->second;
}

// The hyphenator's points of a word, kept: every pass asks again for the
// same words, and a book repeats most of its words many times.
const std::vector<THyphenPoint>& TTypesetter::HyphenPoints(const std::string& text) {
  auto found = HyphenCache.find(text);
  if (found == HyphenCache.end()) found = HyphenCache.emplace(text, Hyph->Points(text)).first;
  return found->second;
}

// A text too wide for the column is cut into pieces that fit (its soft
// hyphens taken out), each but the last ending in a hyphen; none when it
// fits whole.
std::vector<std::string> TTypesetter::SplitToFit(const TFace& face, const std::string& text) {
  const int limit = Geometry.ColumnWidth() - std::max(Settings.Indent, 0);
  PieceScratch.clear();
  AppendWithoutSoftHyphens(PieceScratch, text);
  if (Painter.Width(face, PieceScratch) <= limit) return {};
  const int hyphen = Painter.Width(face, "-");
  std::vector<std::string> pieces =
      CutToFit(PieceScratch, std::max(1, limit - hyphen),
               [&](const std::string& t) { return Painter.Width(face, t); });
  for (size_t i = 0; i + 1 < pieces.size(); ++i) pieces[i].push_back('-');
  return pieces;
}

// What part p of a word shows between break points `from` and `to` (-1:
// the word's start, its end): soft hyphens out, a hyphen added at a break
// that needs one. Made in PieceScratch (SplitToFit's too), valid until
// either is called again.
const std::string& TTypesetter::PieceText(const TWord& w, size_t p, int from, int to) {
  const TPart& part = w.Parts[p];
  const bool first = from >= 0 && p == w.Points[size_t(from)].Part;
  const bool last = to >= 0 && p == w.Points[size_t(to)].Part;
  const size_t a = first ? w.Points[size_t(from)].At.Offset : 0;
  const size_t e = last ? w.Points[size_t(to)].At.Offset : part.Text.size();
  PieceScratch.clear();
  AppendWithoutSoftHyphens(PieceScratch, std::string_view(part.Text).substr(a, e - a));
  if (last && w.Points[size_t(to)].At.AddHyphen) PieceScratch.push_back('-');
  return PieceScratch;
}

// Appends the boxes of a word from break point `from` to break point `to`
// (-1: the word's start, its end), a hyphen drawn at a break that needs one.
void TTypesetter::PieceBoxes(const TWord& w, int from, int to, bool rightRefs,
                             std::vector<TBox>& out) {
  const size_t fromPart = from >= 0 ? w.Points[size_t(from)].Part : 0;
  const size_t toPart = to >= 0 ? w.Points[size_t(to)].Part : w.Parts.size() - 1;
  for (size_t p = fromPart; p <= toPart; ++p) {
    const TPart& part = w.Parts[p];
    if (part.RefAnchor >= 0) {
      out.push_back(RefBox(part.RefAnchor, rightRefs));
      continue;
    }
    if (part.Picture) {
      out.push_back(InlinePictureBox(part));
      continue;
    }
    const std::string& text = PieceText(w, p, from, to);
    if (!text.empty()) out.push_back(WordBox(part.Face, text, part.Colour, part.Link, part.Raise));
  }
}

// The width PieceBoxes' boxes would have, without making them (no keys or
// painters: this runs for every break point of every word on every pass).
// The link styles are still asked for, in the same order, since a style's
// number is its order of first use.
int TTypesetter::PieceWidth(const TWord& w, int from, int to) {
  int width = 0;
  const size_t fromPart = from >= 0 ? w.Points[size_t(from)].Part : 0;
  const size_t toPart = to >= 0 ? w.Points[size_t(to)].Part : w.Parts.size() - 1;
  for (size_t p = fromPart; p <= toPart; ++p) {
    const TPart& part = w.Parts[p];
    if (part.RefAnchor >= 0) {
      Styles.LinkStyle("#" + AnchorNames[static_cast<size_t>(part.RefAnchor)], skGif);
      width += RefGuess[static_cast<size_t>(part.RefAnchor)];
      continue;
    }
    if (part.Picture) {
      if (!part.Link.empty()) Styles.LinkStyle(part.Link, skChar);
      width += part.Picture->Width;
      continue;
    }
    const std::string& text = PieceText(w, p, from, to);
    if (text.empty()) continue;
    if (!part.Link.empty()) Styles.LinkStyle(part.Link, skGif);
    width += std::max(1, Painter.Width(part.Face, text));
  }
  return width;
}

TBreakWord TTypesetter::BreakWordOf(const TWord& w) {
  TBreakWord bw;
  bw.Width = PieceWidth(w, -1, -1);
  bw.PrefixWidth.reserve(w.Points.size());
  bw.SuffixWidth.reserve(w.Points.size());
  for (size_t q = 0; q < w.Points.size(); ++q) {
    bw.PrefixWidth.push_back(PieceWidth(w, -1, static_cast<int>(q)));
    bw.SuffixWidth.push_back(PieceWidth(w, static_cast<int>(q), -1));
  }
  // A word longer than the column: the widths of its middle pieces, as
  // far as they fit a line.
  const int column = Geometry.ColumnWidth();
  const size_t n = w.Points.size();
  if (bw.Width > column && n <= MostPointsBroken) {
    bw.MiddleWidth.assign(n * n, column + 1);
    for (size_t p = 0; p < n; ++p)
      for (size_t q = p + 1; q < n; ++q) {
        const int width = PieceWidth(w, static_cast<int>(p), static_cast<int>(q));
        bw.MiddleWidth[p * n + q] = width;
        if (width > column) break;
      }
  }
  return bw;
}

// The room a nested block leaves; too little is an error.
int TTypesetter::InnerRoom(const TBlock& b) {
  const int inner = Geometry.ColumnWidth() - IndentOf(b) - b.RightIndent;
  if (inner < Geometry.ColumnWidth() / 3)
    Fail(b.Pos, "lists and quotes nest too deep for the column (" + std::to_string(inner) +
                    " pixels left)");
  return inner;
}

// A paragraph in four steps: its words, broken into lines run by run (a
// run ends at a line break), kept with the text before when it is a way
// back, and each line aligned, narrowed to fit and added.
void TTypesetter::Paragraph(const TBlock& b, bool beforeBreak) {
  if (IsSpaceless(b)) return SpacelessParagraph(b);
  const bool hyphenate = b.Align == TAlign::Justify || b.Align == TAlign::Left;
  const TBidiLevels* bidi = nullptr;
  const std::vector<TWord>& words = Words(b, hyphenate, &bidi);
  if (words.empty()) return;
  bool hasFill = false;
  for (const TWord& w : words) hasFill = hasFill || w.FillBefore;
  // Lines with \fill in a row form a list (a table of contents): no
  // paragraph space between them.
  // Under a heading the heading's own room below is enough.
  if (!b.Tight && !(hasFill && LastWasEntry) && !LastWasHeading) ParagraphGap(b.Pos);
  LastWasEntry = hasFill;
  if (hasFill) return Entry(b, words);

  const bool indentFirst = (b.Align == TAlign::Justify || b.Align == TAlign::Left) && b.Indent == 0;
  const int firstIndent = indentFirst ? Settings.Indent : 0;
  std::vector<TOutLine> lines;
  for (size_t start = 0; start < words.size();) {
    size_t stop = start;
    while (stop + 1 < words.size() && !words[stop].BreakAfter) ++stop;
    RunLines(b, words, *bidi, start, stop, RunBreaks(b, words, start, stop, firstIndent),
             firstIndent, lines);
    start = stop + 1;
  }
  // A paragraph that is one link alone, ending a chapter, is the way back:
  // it stays with the text before it.
  if (IsOneLink(words) && beforeBreak && lines.size() == 1) KeepWithPrevious();
  for (size_t i = 0; i < lines.size(); ++i)
    AddParagraphLine(b, std::move(lines[i]), i, lines.size(), bidi->Rtl);
}

// The breaks of the run of words start..stop. They depend on its words'
// widths alone, which only page references change between passes: kept
// while those stay.
const std::vector<TBreakAt>& TTypesetter::RunBreaks(const TBlock& b,
                                                    const std::vector<TWord>& words, size_t start,
                                                    size_t stop, int firstIndent) {
  if (!MaySetAgain) BreaksMemo.clear();
  TBreaksMemo& memo = BreaksMemo[std::make_pair(&b, start)];
  bool same = memo.Set;
  for (const auto& [anchor, width] : memo.Refs) same = same && RefGuess[anchor] == width;
  if (same) return memo.Ends;
  std::vector<TBreakWord> breakWords;
  breakWords.reserve(stop - start + 1);
  memo.Refs.clear();
  for (size_t i = start; i <= stop; ++i) {
    breakWords.push_back(BreakWordOf(words[i]));
    // A hyphen that ended a turning page only where nothing else goes.
    for (size_t q = 0; q < breakWords.back().PrefixWidth.size(); ++q)
      if (NoHyphen.count({&b, start, i - start, static_cast<int>(q)}))
        breakWords.back().PrefixWidth[q] = 1 << 24;
    for (const TPart& part : words[i].Parts)
      if (part.RefAnchor >= 0)
        memo.Refs.emplace_back(static_cast<size_t>(part.RefAnchor),
                               RefGuess[static_cast<size_t>(part.RefAnchor)]);
  }
  const int inner = InnerRoom(b);
  TBreakParams params;
  params.Space = SpaceWidth;
  params.FirstRoom = inner - (start == 0 ? firstIndent : 0);
  params.Room = inner;
  params.Justify = b.Align == TAlign::Justify;
  params.Shrink = static_cast<int>(NarrowSizes.size());
  memo.Ends = BreakParagraph(breakWords, params);
  memo.Set = true;
  return memo.Ends;
}

// The lines of the run start..stop at its breaks (word numbers from the
// run's start), appended to lines. A line's Align says for now only
// whether it ends the run (laLeft) or not (laJustify).
void TTypesetter::RunLines(const TBlock& b, const std::vector<TWord>& words,
                           const TBidiLevels& bidi, size_t start, size_t stop,
                           const std::vector<TBreakAt>& ends, int firstIndent,
                           std::vector<TOutLine>& lines) {
  size_t word = start;
  int from = -1;  // where the line's first word starts
  const std::uint8_t base = bidi.Rtl ? 1 : 0;
  std::vector<std::uint8_t> levels;  // each box's bidirectional level
  for (TBreakAt end : ends) {
    end.Word += start;
    TOutLine line;
    line.Pos = b.Pos;
    // The first line's indent stands where the paragraph starts.
    line.LeftIndent = IndentOf(b) + (lines.empty() && !bidi.Rtl ? firstIndent : 0);
    line.RightIndent = b.RightIndent + (lines.empty() && bidi.Rtl ? firstIndent : 0);
    levels.clear();
    if (lines.empty() && !b.Marker.empty()) {
      line.Boxes.push_back(MarkerBox(b.Marker, HangOf(b)));
      line.LeftIndent -= line.Boxes.back().Width;
      levels.push_back(0);
    }
    for (size_t i = word; i <= end.Word; ++i) {
      const TWord& w = words[i];
      if (i > word) {
        const std::string& link =
            words[i - 1].LastLink() == w.FirstLink() ? w.FirstLink() : std::string();
        line.Boxes.push_back(SpaceBox(true, link));
        levels.push_back(bidi.Spaces[i]);
      }
      PieceBoxes(w, i == word ? from : -1, i == end.Word ? end.Point : -1, false, line.Boxes);
      levels.resize(line.Boxes.size(), bidi.Words[i]);
      if (i < end.Word || end.Point < 0 || i == word)
        line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
    }
    line.Hyphenated = end.Point >= 0;
    if (line.Hyphenated) {
      line.HyphenBlock = &b;
      line.HyphenRun = start;
      line.HyphenAt = {end.Word - start, end.Point};
    }
    line.Align = end.Word == stop && end.Point < 0 ? laLeft : laJustify;  // justified; fixed below
    if (bidi.Rtl ||
        std::any_of(levels.begin(), levels.end(), [base](std::uint8_t l) { return l != base; }))
      ShowInOrder(line, levels);
    if (end.Point >= 0) {
      word = end.Word;
      from = end.Point;
    } else {
      word = end.Word + 1;
      from = -1;
    }
    lines.push_back(std::move(line));
  }
}

// Whether every part of the words links to the first one's link.
bool TTypesetter::IsOneLink(const std::vector<TWord>& words) {
  bool oneLink = !words.front().FirstLink().empty();
  for (const TWord& w : words)
    for (const TPart& part : w.Parts) oneLink = oneLink && part.Link == words.front().FirstLink();
  return oneLink;
}

// Line i of a paragraph of n: aligned as the block asks (a justified
// paragraph's run ends flush left, or right in a right-to-left one), kept with the next to leave
// two lines on each side of a page break, narrowed to the column, its spaces' stretch worked out,
// and added.
void TTypesetter::AddParagraphLine(const TBlock& b, TOutLine l, size_t i, size_t n, bool rtl) {
  const bool last = i + 1 == n;
  const bool runEnd = l.Align == laLeft;  // the last line before a break or the end
  switch (b.Align) {
    case TAlign::Left: l.Align = laLeft; break;
    case TAlign::Right: l.Align = laRight; break;
    case TAlign::Centre: l.Align = laCentre; break;
    // A right-to-left paragraph's last line ends at the right edge, where
    // its lines start.
    case TAlign::Justify: l.Align = runEnd ? (rtl ? laRight : laLeft) : laJustify; break;
  }
  // At least two lines of the paragraph on each side of a page break.
  const size_t k = i + 1;
  l.KeepWithNext = !last && !(k >= 2 && n - k >= 2);
  const int room = Geometry.ColumnWidth() - l.LeftIndent - l.RightIndent;
  if (l.Width() > room) Narrow(l, l.Width() - room);
  OnGrid(l);
  if (l.Align == laJustify) {
    int spaces = 0;
    for (size_t j = 0; j + 1 < l.Boxes.size(); ++j) spaces += l.Boxes[j].Stretch ? 1 : 0;
    if (spaces > 0) l.Ratio = GapRatio(SpaceWidth, spaces, room - l.Width());
  }
  AddLine(std::move(l));
}

// Puts a line's boxes in the order they show, left to right, by their
// levels (a marker, level 0, keeps its place at the start).
void TTypesetter::ShowInOrder(TOutLine& line, const std::vector<std::uint8_t>& levels) {
  const std::vector<size_t> order = VisualOrder(levels);
  std::vector<TBox> shown;
  shown.reserve(line.Boxes.size());
  for (size_t k : order) shown.push_back(std::move(line.Boxes[k]));
  line.Boxes = std::move(shown);
}

// A code block: its lines as they are, in the code face, each cut where
// it would leave the column.
void TTypesetter::CodeBlock(const TBlock& b) {
  if (!b.Tight) ParagraphGap(b.Pos);
  const TFace face = CodeFace();
  const int inner = InnerRoom(b);
  std::vector<TOutLine> lines;
  for (const std::string& text : b.CodeLines) {
    const auto width = [&](const std::string& t) { return Painter.Width(face, t); };
    // The text keeps a space's room from either edge of its tint.
    const int room = std::max(1, inner - 2 * std::min(inner / 4, SpaceWidth));
    for (const std::string& piece : CutToFit(text, room, width)) {
      TOutLine line;
      line.Pos = b.Pos;
      line.LeftIndent = IndentOf(b);
      line.RightIndent = b.RightIndent;
      line.Align = laLeft;
      line.Boxes.push_back(CodeLineBox(
          face, piece.find_first_not_of(' ') == std::string::npos ? std::string() : piece, inner));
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
void TTypesetter::Narrow(TOutLine& line, int pixels) {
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
    b.Style = Styles.SpaceStyle(Settings.Font, points, Settings.TextColor, b.Link());
    b.Width = SpaceWidth - static_cast<int>(loss[i]);
    const TFaceMetrics m = Painter.Metrics(TFace{Settings.Font, points, 0});
    b.Ascent = m.Ascent;
    b.Below = m.Descent;
  }
}

// A line with \fill: kept on one line, what follows the fill pushed to the
// column's right edge by invisible room; the line itself is left-aligned,
// so its spaces (which carry their links) keep their width.
void TTypesetter::Entry(const TBlock& b, const std::vector<TWord>& words) {
  TOutLine line;
  line.Pos = b.Pos;
  line.Align = laLeft;
  size_t fillAt = 0;
  std::string fillLink;
  for (size_t i = 0; i < words.size(); ++i) {
    const TWord& w = words[i];
    const std::string& link =
        i > 0 && words[i - 1].LastLink() == w.FirstLink() ? w.FirstLink() : std::string();
    if (w.FillBefore) {
      fillAt = line.Boxes.size();
      // Between two parts of one link (a title and its page number) the
      // room is part of the link.
      const std::string before = i > 0 ? words[i - 1].LastLink() : std::string();
      const TPart& first = w.Parts.front();
      const std::string after =
          first.RefAnchor >= 0 ? "#" + AnchorNames[size_t(first.RefAnchor)] : first.Link;
      fillLink = before == after ? before : std::string();
    } else if (i > 0) {
      line.Boxes.push_back(SpaceBox(true, link));
    }
    PieceBoxes(w, -1, -1, true, line.Boxes);
    line.Anchors.insert(line.Anchors.end(), w.Anchors.begin(), w.Anchors.end());
  }
  const int room = Geometry.ColumnWidth() - line.Width();
  if (room < 0)
    Fail(b.Pos, "this line with \\fill is " + std::to_string(line.Width()) +
                    " pixels wide; the column is " + std::to_string(Geometry.ColumnWidth()));
  if (room > 0)
    line.Boxes.insert(line.Boxes.begin() + static_cast<long>(fillAt), FillerBox(room, fillLink));
  OnGrid(line);
  AddLine(std::move(line));
}

// Headings: level 1 in the heading size, level 2 two thirds of it in
// bold, level 3 the body size in bold italic, deeper levels in italic.
TFace TTypesetter::HeadingFace(int level) const {
  switch (level) {
    case 1: return TFace{Settings.HeadingFont, Settings.HeadingSize, 0};
    case 2: return TFace{Settings.HeadingFont, std::max(4, Settings.HeadingSize * 2 / 3), sfBold};
    case 3:
      return TFace{Settings.HeadingFont, Settings.FontSize,
                   static_cast<std::uint8_t>(sfBold | sfItalic)};
    default: return TFace{Settings.HeadingFont, Settings.FontSize, sfItalic};
  }
}

// A heading's lines of pieces put in the order they show, left to right,
// by the bidirectional levels of its pieces; true when the heading is a
// right-to-left one.
bool TTypesetter::OrderHeading(std::vector<std::vector<TTextPiece>>& lines) {
  std::vector<std::string> texts;
  for (const std::vector<TTextPiece>& pieces : lines)
    for (const TTextPiece& p : pieces) texts.push_back(p.Text);
  const TBidiLevels bidi = ResolveLevels(texts, Settings.Direction);
  size_t first = 0;  // the line's first piece among them all
  for (std::vector<TTextPiece>& pieces : lines) {
    const std::vector<std::uint8_t> levels(
        bidi.Words.begin() + static_cast<std::ptrdiff_t>(first),
        bidi.Words.begin() + static_cast<std::ptrdiff_t>(first + pieces.size()));
    first += pieces.size();
    if (std::all_of(levels.begin(), levels.end(), [](std::uint8_t l) { return l == 0; })) continue;
    // Where a space stood before each piece, and each one's width.
    std::vector<int> widths, spaceBefore(pieces.size(), 0);
    for (size_t j = 0; j < pieces.size(); ++j) {
      widths.push_back(Painter.Width(pieces[j].Face, pieces[j].Text));
      if (j > 0) spaceBefore[j] = pieces[j].X - pieces[j - 1].X - widths[j - 1];
    }
    std::vector<TTextPiece> shown;
    int x = 0;
    size_t last = 0;
    for (size_t j : VisualOrder(levels)) {
      // The room between two neighbours is the one written before the later.
      if (!shown.empty()) x += spaceBefore[std::max(j, last)];
      shown.push_back(std::move(pieces[j]));
      shown.back().X = x;
      x += widths[j];
      last = j;
    }
    pieces = std::move(shown);
  }
  return bidi.Rtl;
}

void TTypesetter::Heading(const TBlock& b) {
  const TFace face = HeadingFace(b.Level);
  const TFaceMetrics m = Painter.Metrics(face);
  const int space = Painter.Width(face, " ");
  const int column = Geometry.ColumnWidth();
  AddGap(b.Level == 1 ? 2 * BodyMetrics.Height() : BodyMetrics.Height(), b.Pos);
  LastWasHeading = true;
  Pending.insert(Pending.end(), b.Anchors.begin(), b.Anchors.end());

  // Lines of pieces; a piece is one span's text, or in a script without
  // spaces one piece of it between two places a line may break.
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
    if (s.Code) f = TFace{Settings.CodeFont, std::max(4, face.Size - 1), face.Flags};
    std::vector<std::string> pieces{s.Text};
    if (HasTextWithoutSpaces(s.Text)) pieces = SplitAtBreaks(s.Text, Settings.Language);
    for (size_t k = 0; k < pieces.size(); ++k) {
      const std::string& text = pieces[k];
      const int w = Painter.Width(f, text);
      const bool mayBreak = gap || k > 0;
      if (!lines.back().empty() && mayBreak && x + (gap ? space : 0) + w > column) {
        lines.emplace_back();
        x = 0;
      } else if (!lines.back().empty() && gap) {
        x += space;
      }
      if (w > column) Fail(s.Pos, "the heading's word \"" + text + "\" is wider than the column");
      lines.back().push_back(
          {f, text, Settings.HeadingColor, x, m.Ascent - Painter.Metrics(f).Ascent});
      x += w;
      gap = false;
    }
  }
  const bool rtl = OrderHeading(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<TTextPiece>& pieces = lines[i];
    int w = 0;
    for (const TTextPiece& p : pieces) w = std::max(w, p.X + Painter.Width(p.Face, p.Text));
    const int h = m.Height();
    TOutLine line;
    line.Pos = b.Pos;
    line.Align = b.Level == 1 ? laCentre : rtl ? laRight : laLeft;
    line.KeepWithNext = true;
    TBox box;
    box.Style = PictureStyle;
    box.Width = w;
    box.Ascent = m.Ascent;
    box.Below = h - m.Ascent;
    box.More().Paint = [this, pieces, w, h, ascent = m.Ascent](int page, int px, int top) {
      return Opaque(Painter.Draw(pieces, 0, Background->Crop(page, px, top, w, h), w, h), w, h,
                    ascent);
    };
    line.Boxes.push_back(box);
    Measure(line, Settings.Leading);
    AddLine(std::move(line));
  }
}

void TTypesetter::Picture(const TBlock& b, bool beforeBreak) {
  if (!b.Link.empty()) CheckLink(b.Link, b.Pos);
  auto picture = std::make_shared<TRgbaPicture>(LoadPicture(b.Picture, b.Pos));
  const int w = picture->Width, h = picture->Height;
  if (w > Geometry.ColumnWidth())
    Fail(b.Pos, b.Picture + " is " + std::to_string(w) + " pixels wide; the column is " +
                    std::to_string(Geometry.ColumnWidth()));
  const bool underHeading = LastWasHeading;
  if (!underHeading) ParagraphGap(b.Pos);
  Pending.insert(Pending.end(), b.Anchors.begin(), b.Anchors.end());
  TOutLine line;
  line.Pos = b.Pos;
  switch (b.Align) {
    case TAlign::Left: line.Align = laLeft; break;
    case TAlign::Right: line.Align = laRight; break;
    default: line.Align = laCentre; break;
  }
  TBox box;
  box.Style =
      b.Link.empty() ? static_cast<std::uint16_t>(PictureStyle) : Styles.LinkStyle(b.Link, skChar);
  box.Width = w;
  box.Ascent = h;
  if (picture->Opaque()) {
    box.Code = Pictures.Add(
        Opaque(Composite(*picture, std::vector<std::uint32_t>(picture->Pixels.size(), 0)), w, h, h),
        "p|" + b.Picture);
  } else {
    box.More().Paint = [this, picture, w, h](int page, int x, int top) {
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

}  // namespace typeset_detail
