// Footnotes at the foot of the page that calls them. A note's blocks are
// set like the body's but into lines of their own (NoteLines); the line
// holding a note's first call carries its number, and the page breaker
// (tools/make/pagebreak.h) finds each page's notes room at its foot. The
// feet are then added to the stream: a gap down to the foot, a short rule,
// the notes' lines.
#include "tools/make/typesetter.h"

#include <algorithm>
#include <utility>

#include "styles/styles.h"

namespace typeset_detail {

void TTypesetter::NoteBlock(size_t block) {
  const TBlock& b = Doc.Blocks[block];
  if (!NotesCalled.count(b.Note)) {
    // Its call is in no line (a heading's, say): the note hangs on the last
    // line set, or, in a book with none, stays in the text.
    auto last = std::find_if(Stream.rbegin(), Stream.rend(),
                             [](const TOutLine& l) { return !l.Break && !l.Cover && l.Gap == 0; });
    if (last == Stream.rend()) {
      const size_t before = Stream.size();
      Block(b, false);
      NumberLines(before, static_cast<int>(block));
      return;
    }
    last->Notes.push_back(b.Note);
    NotesCalled.insert(b.Note);
  }
  std::vector<TOutLine>& lines = NoteLines[b.Note];
  std::vector<std::string> pending;
  const bool entry = LastWasEntry, heading = LastWasHeading;
  LastWasEntry = LastWasHeading = false;
  std::swap(Stream, lines);
  std::swap(Pending, pending);
  const size_t before = Stream.size();
  Block(b, false);
  NumberLines(before, static_cast<int>(block));
  if (!Pending.empty() && !Stream.empty()) {
    Stream.back().Anchors.insert(Stream.back().Anchors.end(), Pending.begin(), Pending.end());
    Pending.clear();
  }
  std::swap(Stream, lines);
  std::swap(Pending, pending);
  Pending.insert(Pending.end(), pending.begin(), pending.end());  // none but in odd notes
  LastWasEntry = entry;
  LastWasHeading = heading;
}

void TTypesetter::CallNotes(TOutLine& line) {
  for (const std::string& a : line.Anchors) {
    const auto it = NoteOfCall.find(a);
    if (it != NoteOfCall.end() && NotesCalled.insert(it->second).second)
      line.Notes.push_back(it->second);
  }
}

// The notes of the stream's lines for the page breaker: each a note's lines
// and then those of the notes first called in them, so a note inside a
// note follows it.
TFlowNotes TTypesetter::FlowNotes(std::vector<TFlowLine>& flow) {
  TFlowNotes notes;
  notes.Rule = Grid;
  NoteSource.clear();
  for (size_t i = 0; i < Stream.size(); ++i) {
    if (Stream[i].Notes.empty()) continue;
    flow[i].Notes.push_back(notes.Lines.size());
    std::vector<TFlowLine>& lines = notes.Lines.emplace_back();
    std::vector<std::pair<int, size_t>>& source = NoteSource.emplace_back();
    std::vector<int> work = Stream[i].Notes;
    for (size_t w = 0; w < work.size(); ++w) {
      const auto found = NoteLines.find(work[w]);
      if (found == NoteLines.end()) continue;
      for (size_t j = 0; j < found->second.size(); ++j) {
        const TOutLine& l = found->second[j];
        if (l.Break) continue;
        lines.push_back(FlowOf(l));
        source.emplace_back(work[w], j);
        work.insert(work.end(), l.Notes.begin(), l.Notes.end());
      }
    }
  }
  return notes;
}

// Adds each page's foot to the stream: the notes end on the last grid line
// of the page (or right under the text, when that is lower).
void TTypesetter::SetFeet(const TFlowPages& pages) {
  BodyLines = Stream.size();
  const int top = Geometry.TopMargin, limit = Geometry.LineLimit();
  const int lastGrid = Grid > 0 ? top + (limit - 1 - top) / Grid * Grid : limit - 1;
  for (size_t p = 0; p < Pages.size() && p < pages.Foot.size(); ++p) {
    const std::vector<TNotePiece>& foot = pages.Foot[p];
    if (foot.empty()) continue;
    int y = top;
    for (size_t index : Pages[p]) y += Stream[index].Pad + Stream[index].Height();
    std::vector<TOutLine> lines;
    lines.push_back(NoteRule());
    for (const TNotePiece& piece : foot)
      for (size_t j = piece.From; j < piece.To; ++j) {
        const auto [note, line] = NoteSource[piece.Note][j];
        lines.push_back(std::move(NoteLines[note][line]));
      }
    int height = 0;
    for (const TOutLine& l : lines) height += l.Height();
    if (lastGrid - height > y) {
      TOutLine gap;
      gap.Gap = lastGrid - height - y;
      lines.insert(lines.begin(), std::move(gap));
    }
    for (TOutLine& l : lines) {
      Pages[p].push_back(Stream.size());
      Stream.push_back(std::move(l));
    }
  }
}

// The short rule above a page's notes: a hairline a quarter of the column
// long, halfway down one grid line.
TOutLine TTypesetter::NoteRule() {
  TOutLine line;
  line.Align = laLeft;
  line.Ascent = GridAscent;
  line.Descent = GridDescent;
  line.Boxes.push_back(Hairline(std::max(1, Geometry.ColumnWidth() / 4), GridAscent - Grid / 2));
  return line;
}

}  // namespace typeset_detail
