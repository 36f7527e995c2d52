// Paragraphs of scripts that write no spaces between words (Chinese,
// Japanese, Thai): lines break where the Unicode rules allow (between most
// characters, never before closing punctuation; between Thai words), filled
// one after another, and a justified line reaches the column's edge by
// spreading its leftover room evenly between its characters, as such text
// is set; spaces written in the text stay as they are.
#include <algorithm>

#include "styles/styles.h"
#include "tools/make/break_points.h"
#include "tools/make/fit_cut.h"
#include "tools/make/typesetter.h"

namespace typeset_detail {

namespace {

// A run of the paragraph that no line may break inside: pieces of text
// spans (each in one face and link), page references, and the anchors set
// before it.
struct TCluster {
  struct TPiece {
    const TSpan* Span = nullptr;
    std::string Text;  // the piece of the span's text (soft hyphens out)
    int RefAnchor = -1;
  };
  std::vector<TPiece> Pieces;
  std::vector<std::string> Anchors;
  bool SpaceBefore = false;  // a written space stands between it and the one before
  bool BreakAfter = false;   // a line break follows it
  int Width = 0;
};

}  // namespace

bool TTypesetter::IsSpaceless(const TBlock& b) {
  for (const TSpan& s : b.Spans)
    if (s.What == TSpan::Kind::Fill) return false;
  for (const TSpan& s : b.Spans)
    if (s.What == TSpan::Kind::Text && HasTextWithoutSpaces(s.Text)) return true;
  return false;
}

void TTypesetter::SpacelessParagraph(const TBlock& b) {
  if (!b.Tight) AddGap(S.ParagraphSpace, b.Pos);
  LastWasEntry = false;
  // The paragraph's text as the breaking rules read it: spans joined, a
  // space for each space, so that breaks between spans are found too.
  std::string text;
  std::vector<size_t> at(b.Spans.size(), 0);
  for (size_t i = 0; i < b.Spans.size(); ++i) {
    const TSpan& s = b.Spans[i];
    at[i] = text.size();
    if (s.What == TSpan::Kind::Text) text += s.Text;
    else if (s.What == TSpan::Kind::Space || s.What == TSpan::Kind::Break) text += ' ';
    else if (s.What == TSpan::Kind::PageRef) text += '0';
  }
  const std::vector<bool> allowed = LineBreaks(text, S.Language);

  std::vector<TCluster> clusters(1);
  std::vector<std::string> anchors;
  const auto endCluster = [&] {
    if (!clusters.back().Pieces.empty()) clusters.emplace_back();
  };
  const int room = InnerRoom(b);
  for (size_t i = 0; i < b.Spans.size(); ++i) {
    const TSpan& s = b.Spans[i];
    switch (s.What) {
      case TSpan::Kind::Space:
        endCluster();
        clusters.back().SpaceBefore = true;
        break;
      case TSpan::Kind::Break:
        if (clusters.size() > 1 || !clusters.back().Pieces.empty())
          (clusters.back().Pieces.empty() && clusters.size() > 1 ? clusters[clusters.size() - 2] : clusters.back())
              .BreakAfter = true;
        endCluster();
        break;
      case TSpan::Kind::Anchor: anchors.push_back(s.Text); break;
      case TSpan::Kind::PageRef: clusters.back().Pieces.push_back({nullptr, std::string(), RefAnchorOf(s)}); break;
      case TSpan::Kind::Fill: break;
      case TSpan::Kind::Text: {
        if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
        size_t from = 0;
        for (size_t k = 0; k < s.Text.size(); ++k) {
          if (k + 1 < s.Text.size() && !allowed[at[i] + k]) continue;
          std::string piece;
          AppendWithoutSoftHyphens(piece, std::string_view(s.Text).substr(from, k + 1 - from));
          TCluster& c = clusters.back();
          c.Anchors.insert(c.Anchors.end(), anchors.begin(), anchors.end());
          anchors.clear();
          if (!piece.empty()) c.Pieces.push_back({&s, std::move(piece), -1});
          from = k + 1;
          if (k + 1 < s.Text.size() || allowed[at[i] + k]) endCluster();
        }
        break;
      }
    }
  }
  if (clusters.back().Pieces.empty()) clusters.pop_back();
  Pending.insert(Pending.end(), anchors.begin(), anchors.end());
  if (clusters.empty()) return;

  // Faces and widths; a cluster wider than the column is cut to fit.
  const auto faceOf = [&](const TSpan& s) {
    TFace face = Body;
    face.Flags = s.Flags;
    if (s.Code) face = CodeFace();
    return face;
  };
  std::vector<TCluster> fitted;
  fitted.reserve(clusters.size());
  for (TCluster& c : clusters) {
    c.Width = 0;
    for (const TCluster::TPiece& p : c.Pieces)
      c.Width += p.RefAnchor >= 0 ? RefGuess[size_t(p.RefAnchor)] : std::max(1, Painter.Width(faceOf(*p.Span), p.Text));
    if (c.Width <= room || c.Pieces.size() != 1 || !c.Pieces[0].Span) {
      fitted.push_back(std::move(c));
      continue;
    }
    const TFace face = faceOf(*c.Pieces[0].Span);
    bool first = true;
    for (std::string& piece : CutToFit(c.Pieces[0].Text, room, [&](const std::string& t) { return Painter.Width(face, t); })) {
      TCluster part;
      part.Pieces.push_back({c.Pieces[0].Span, std::move(piece), -1});
      part.Width = Painter.Width(face, part.Pieces[0].Text);
      if (first) {
        part.Anchors = c.Anchors;
        part.SpaceBefore = c.SpaceBefore;
      }
      first = false;
      fitted.push_back(std::move(part));
    }
    fitted.back().BreakAfter = c.BreakAfter;
  }

  // Lines filled one after another.
  std::vector<std::pair<size_t, size_t>> lines;  // clusters [first, end)
  for (size_t i = 0; i < fitted.size();) {
    size_t j = i;
    int width = 0;
    while (j < fitted.size()) {
      const int add = (j > i && fitted[j].SpaceBefore ? SpaceWidth : 0) + fitted[j].Width;
      if (j > i && width + add > room) break;
      width += add;
      ++j;
      if (fitted[j - 1].BreakAfter) break;
    }
    lines.emplace_back(i, j);
    i = j;
  }
  const size_t n = lines.size();
  for (size_t li = 0; li < n; ++li) {
    const auto [first, end] = lines[li];
    TOutLine line;
    line.Pos = b.Pos;
    line.LeftIndent = b.Indent;
    line.RightIndent = b.RightIndent;
    if (li == 0 && !b.Marker.empty()) {
      line.LeftIndent -= kNestIndent;
      line.Boxes.push_back(MarkerBox(b.Marker));
    }
    const bool runEnd = li + 1 == n || fitted[end - 1].BreakAfter;
    int width = 0;
    for (size_t k = first; k < end; ++k) width += (k > first && fitted[k].SpaceBefore ? SpaceWidth : 0) + fitted[k].Width;
    // The room left, spread over the gaps between the line's clusters.
    const int gaps = static_cast<int>(end - first) - 1;
    const int extra = b.Align == TAlign::Justify && !runEnd && gaps > 0 ? std::max(0, room - width) : 0;
    for (size_t k = first; k < end; ++k) {
      const TCluster& c = fitted[k];
      const std::string& link = c.Pieces.front().Span ? c.Pieces.front().Span->Link : std::string();
      if (k > first && c.SpaceBefore) line.Boxes.push_back(SpaceBox(false, link));
      line.Anchors.insert(line.Anchors.end(), c.Anchors.begin(), c.Anchors.end());
      for (const TCluster::TPiece& p : c.Pieces) {
        if (p.RefAnchor >= 0) line.Boxes.push_back(RefBox(p.RefAnchor, false));
        else line.Boxes.push_back(WordBox(faceOf(*p.Span), p.Text, p.Span->Link.empty() ? S.TextColor : S.LinkColor, p.Span->Link));
      }
      const int g = static_cast<int>(k - first);
      const int pad = extra > 0 && g < gaps ? extra * (g + 1) / gaps - extra * g / gaps : 0;
      if (pad > 0) {
        const TCluster::TPiece& last = c.Pieces.back();
        const std::string& padLink = last.Span && k + 1 < end && fitted[k + 1].Pieces.front().Span &&
                                             fitted[k + 1].Pieces.front().Span->Link == last.Span->Link
                                         ? last.Span->Link
                                         : std::string();
        line.Boxes.push_back(FillerBox(pad, padLink));
      }
    }
    switch (b.Align) {
      case TAlign::Right: line.Align = laRight; break;
      case TAlign::Centre: line.Align = laCentre; break;
      default: line.Align = laLeft; break;
    }
    const size_t kk = li + 1;
    line.KeepWithNext = li + 1 < n && !(kk >= 2 && n - kk >= 2);
    OnGrid(line);
    AddLine(std::move(line));
  }
}

}  // namespace typeset_detail
