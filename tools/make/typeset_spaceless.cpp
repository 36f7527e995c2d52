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

bool TTypesetter::IsSpaceless(const TBlock& b) {
  for (const TSpan& s : b.Spans)
    if (s.What == TSpan::Kind::Fill) return false;
  for (const TSpan& s : b.Spans)
    if (s.What == TSpan::Kind::Text && HasTextWithoutSpaces(s.Text)) return true;
  return false;
}

// The paragraph cut where a line may break. Anchors go with the cluster
// after them (those at the end wait for the next line).
std::vector<TCluster> TTypesetter::Clusters(const TBlock& b) {
  // The paragraph's text as the breaking rules read it: spans joined, a
  // space for each space, so that breaks between spans are found too.
  std::string text;
  std::vector<size_t> at(b.Spans.size(), 0);
  for (size_t i = 0; i < b.Spans.size(); ++i) {
    const TSpan& s = b.Spans[i];
    at[i] = text.size();
    if (s.What == TSpan::Kind::Text)
      text += s.Text;
    else if (s.What == TSpan::Kind::Space || s.What == TSpan::Kind::Break)
      text += ' ';
    else if (s.What == TSpan::Kind::PageRef)
      text += '0';
  }
  const std::vector<bool> allowed = LineBreaks(text, Settings.Language);
  std::vector<TCluster> clusters(1);
  std::vector<std::string> anchors;
  const auto endCluster = [&] {
    if (!clusters.back().Pieces.empty()) clusters.emplace_back();
  };
  for (size_t i = 0; i < b.Spans.size(); ++i) {
    const TSpan& s = b.Spans[i];
    switch (s.What) {
      case TSpan::Kind::Space:
        endCluster();
        clusters.back().SpaceBefore = true;
        break;
      case TSpan::Kind::Break: {
        TCluster* last = !clusters.back().Pieces.empty() ? &clusters.back()
                         : clusters.size() > 1           ? &clusters[clusters.size() - 2]
                                                         : nullptr;
        if (last) last->BreakAfter = true;
        endCluster();
        break;
      }
      case TSpan::Kind::Anchor: anchors.push_back(s.Text); break;
      case TSpan::Kind::PageRef:
        clusters.back().Pieces.push_back({nullptr, std::string(), RefAnchorOf(s), nullptr});
        break;
      case TSpan::Kind::Fill: break;
      case TSpan::Kind::Picture:
        // A picture in the sentence stands alone: a line may break on each side.
        if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
        endCluster();
        clusters.back().Anchors.insert(clusters.back().Anchors.end(), anchors.begin(),
                                       anchors.end());
        anchors.clear();
        clusters.back().Pieces.push_back({&s, std::string(), -1, InlinePicture(s)});
        endCluster();
        break;
      case TSpan::Kind::Text: {
        if (!s.Link.empty()) CheckLink(s.Link, s.Pos);
        size_t from = 0;
        for (size_t k = 0; k < s.Text.size(); ++k) {
          const bool breakAfter = allowed[at[i] + k];
          if (k + 1 < s.Text.size() && !breakAfter) continue;
          TCluster& c = clusters.back();
          c.Anchors.insert(c.Anchors.end(), anchors.begin(), anchors.end());
          anchors.clear();
          std::string piece;
          AppendWithoutSoftHyphens(piece, std::string_view(s.Text).substr(from, k + 1 - from));
          if (!piece.empty()) c.Pieces.push_back({&s, std::move(piece), -1, nullptr});
          from = k + 1;
          if (breakAfter) endCluster();
        }
        break;
      }
    }
  }
  if (clusters.back().Pieces.empty()) clusters.pop_back();
  Pending.insert(Pending.end(), anchors.begin(), anchors.end());
  return clusters;
}

// The clusters measured; one of a single text wider than the room is cut
// into pieces that fit.
std::vector<TCluster> TTypesetter::Measured(std::vector<TCluster> clusters, int room) {
  std::vector<TCluster> fitted;
  fitted.reserve(clusters.size());
  for (TCluster& c : clusters) {
    c.Width = 0;
    for (const TCluster::TPiece& p : c.Pieces)
      c.Width += p.RefAnchor >= 0 ? RefGuess[size_t(p.RefAnchor)]
                 : p.Picture      ? p.Picture->Width
                                  : std::max(1, Painter.Width(SpanFace(*p.Span), p.Text));
    if (c.Width <= room || c.Pieces.size() != 1 || !c.Pieces[0].Span || c.Pieces[0].Picture) {
      fitted.push_back(std::move(c));
      continue;
    }
    const TFace face = SpanFace(*c.Pieces[0].Span);
    const auto width = [&](const std::string& t) { return Painter.Width(face, t); };
    const size_t start = fitted.size();
    for (std::string& piece : CutToFit(c.Pieces[0].Text, room, width)) {
      TCluster part;
      part.Width = width(piece);
      part.Pieces.push_back({c.Pieces[0].Span, std::move(piece), -1, nullptr});
      fitted.push_back(std::move(part));
    }
    fitted[start].Anchors = std::move(c.Anchors);
    fitted[start].SpaceBefore = c.SpaceBefore;
    fitted.back().BreakAfter = c.BreakAfter;
  }
  return fitted;
}

// One line of clusters [first, end): with `extra` pixels to spread between
// them (justified), a room of that much after each but the last.
TOutLine TTypesetter::SpacelessLine(const TBlock& b, const std::vector<TCluster>& clusters,
                                    size_t first, size_t end, int extra) {
  TOutLine line;
  line.Pos = b.Pos;
  line.LeftIndent = IndentOf(b);
  line.RightIndent = b.RightIndent;
  const int gaps = static_cast<int>(end - first) - 1;
  for (size_t k = first; k < end; ++k) {
    const TCluster& c = clusters[k];
    const std::string& link = c.Pieces.front().Span ? c.Pieces.front().Span->Link : std::string();
    if (k > first && c.SpaceBefore) line.Boxes.push_back(SpaceBox(false, link));
    line.Anchors.insert(line.Anchors.end(), c.Anchors.begin(), c.Anchors.end());
    for (const TCluster::TPiece& p : c.Pieces) {
      if (p.RefAnchor >= 0) {
        line.Boxes.push_back(RefBox(p.RefAnchor, false));
      } else if (p.Picture) {
        TPart part;
        part.Link = p.Span->Link;
        part.Picture = p.Picture;
        line.Boxes.push_back(InlinePictureBox(part));
      } else {
        line.Boxes.push_back(WordBox(SpanFace(*p.Span), p.Text,
                                     p.Span->Link.empty() ? Settings.TextColor : Settings.LinkColor,
                                     p.Span->Link, ScriptRaise(*p.Span)));
      }
    }
    const int g = static_cast<int>(k - first);
    const int pad = extra > 0 && g < gaps ? extra * (g + 1) / gaps - extra * g / gaps : 0;
    if (pad <= 0) continue;
    // Room inside one link is part of it, so that its area has no holes.
    const TSpan* here = c.Pieces.back().Span;
    const TSpan* next = clusters[k + 1].Pieces.front().Span;
    line.Boxes.push_back(
        FillerBox(pad, here && next && here->Link == next->Link ? here->Link : std::string()));
  }
  switch (b.Align) {
    case TAlign::Right: line.Align = laRight; break;
    case TAlign::Centre: line.Align = laCentre; break;
    default: line.Align = laLeft; break;
  }
  return line;
}

void TTypesetter::SpacelessParagraph(const TBlock& b) {
  if (!b.Tight) ParagraphGap(b.Pos);
  LastWasEntry = false;
  const int room = InnerRoom(b);
  const std::vector<TCluster> clusters = Measured(Clusters(b), room);
  if (clusters.empty()) return;
  // Lines filled one after another: clusters [first, end) and their width.
  struct TSpacelessLine {
    size_t First, End;
    int Width;
  };
  std::vector<TSpacelessLine> lines;
  for (size_t i = 0; i < clusters.size();) {
    size_t j = i + 1;
    int width = clusters[i].Width;
    while (j < clusters.size() && !clusters[j - 1].BreakAfter) {
      const int more = (clusters[j].SpaceBefore ? SpaceWidth : 0) + clusters[j].Width;
      if (width + more > room) break;
      width += more;
      ++j;
    }
    lines.push_back({i, j, width});
    i = j;
  }
  const size_t n = lines.size();
  for (size_t li = 0; li < n; ++li) {
    const auto [first, end, width] = lines[li];
    const bool runEnd = li + 1 == n || clusters[end - 1].BreakAfter;
    const bool justify = b.Align == TAlign::Justify && !runEnd && end - first > 1;
    TOutLine line = SpacelessLine(b, clusters, first, end, justify ? std::max(0, room - width) : 0);
    if (li == 0 && !b.Marker.empty()) {
      line.Boxes.insert(line.Boxes.begin(), MarkerBox(b.Marker, HangOf(b)));
      line.LeftIndent -= line.Boxes.front().Width;
    }
    // At least two lines of the paragraph on each side of a page break.
    const size_t k = li + 1;
    line.KeepWithNext = k < n && !(k >= 2 && n - k >= 2);
    OnGrid(line);
    AddLine(std::move(line));
  }
}

}  // namespace typeset_detail
