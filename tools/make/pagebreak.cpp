#include "tools/make/pagebreak.h"

#include <utility>

namespace {

int GridPad(int y, int top, int grid) {
  if (grid <= 0) return 0;
  const int off = (y - top) % grid;
  return off == 0 ? 0 : grid - off;
}

// A page may end before line b when the last line before it on the page
// (gaps apart) does not keep with the next.
bool BreakAllowedBefore(const std::vector<TFlowLine>& lines, size_t b, size_t pageStart) {
  for (size_t j = b; j-- > pageStart;) {
    if (lines[j].Gap) continue;
    return !lines[j].KeepWithNext;
  }
  return false;
}

// The last line before b on the page, gaps apart (b itself when none).
size_t LastLineBefore(const std::vector<TFlowLine>& lines, size_t b, size_t pageStart) {
  for (size_t j = b; j-- > pageStart;)
    if (!lines[j].Gap) return j;
  return b;
}

// The foot of the page being filled: the pieces of notes set there, and
// what goes on to the next page.
struct TFoot {
  std::vector<TNotePiece> Pieces;
  std::vector<TNotePiece> Carry;
  int Height = 0;  // of the pieces' lines, the rule apart
};

class TPageFiller {
 public:
  TPageFiller(const std::vector<TFlowLine>& lines, int top, int limit, int grid,
              const TFlowNotes* notes, std::vector<int>& pad)
      : Lines(lines), Top(top), Limit(limit), Grid(grid), Notes(notes), Pad(pad) {}

  // Fills a page from body line i (never up to stop): the notes carried
  // over first, then body lines while they and the notes they call fit.
  // The first body line goes on unless the carried notes leave no room for
  // it. Returns the first body line left for the next page.
  size_t Fill(size_t i, size_t stop, const std::vector<TNotePiece>& carry, TFoot& foot) const {
    foot = TFoot{};
    const bool body = i < stop && i < Lines.size() && !Lines[i].Break;
    const int area = Limit - 1 - Top;
    for (const TNotePiece& c : carry) {
      if (!foot.Carry.empty()) {
        foot.Carry.push_back(c);
        continue;
      }
      // A long note leaves room for the text of the page it continues on,
      // unless that text starts with a call, which must wait for it anyway.
      const int cap = body && Lines[i].Notes.empty() ? area / 2 : area;
      if (!Add(foot, c, cap - Total(foot), foot.Pieces.empty())) foot.Carry.push_back(c);
    }
    int y = Top, origin = Top;  // origin: where the grid counts from
    size_t k = i;
    for (; k < Lines.size() && k < stop && !Lines[k].Break; ++k) {
      const TFlowLine& l = Lines[k];
      const int pad = l.Grid ? GridPad(y, origin, Grid) : 0;
      const int bottom = y + pad + l.Height;
      const bool first = k == i && foot.Pieces.empty();
      if (!first && bottom + Total(foot) >= Limit) break;
      if (!l.Notes.empty() && Notes) {
        if (!first && !foot.Carry.empty()) break;
        TFoot trial = foot;
        bool fit = true;
        for (size_t note : l.Notes) {
          const TNotePiece whole{note, 0, Notes->Lines[note].size()};
          if (!trial.Carry.empty()) {
            trial.Carry.push_back(whole);
            continue;
          }
          fit = Add(trial, whole, Limit - 1 - bottom - Total(trial), false);
          if (!fit && first) {  // the page's first line: its note starts on the next page
            trial.Carry.push_back(whole);
            fit = true;
          }
          if (!fit) break;
        }
        if (!fit) break;
        foot = std::move(trial);
      }
      Pad[k] = pad;
      y = bottom;
      if (l.Gap && l.Shifts)
        origin += l.Height;
      else if (!l.Gap && !l.Grid)
        origin = Top;
    }
    return k;
  }

 private:
  int Total(const TFoot& foot) const { return foot.Height > 0 ? foot.Height + Notes->Rule : 0; }

  // Sets what fits of the piece in room pixels (the rule's included when
  // it is the foot's first) and carries the rest; false when not a line
  // fits (unless forced: then its first line goes on whatever the room).
  bool Add(TFoot& foot, TNotePiece piece, int room, bool force) const {
    const std::vector<TFlowLine>& note = Notes->Lines[piece.Note];
    while (piece.From < piece.To && note[piece.From].Gap) ++piece.From;  // never at a piece's top
    if (piece.From >= piece.To) return true;
    if (foot.Height == 0) room -= Notes->Rule;
    int h = 0, used = 0;
    size_t end = piece.From;
    for (size_t j = piece.From; j < piece.To; ++j) {
      if (h + note[j].Height > room) break;
      h += note[j].Height;
      if (!note[j].Gap) {
        end = j + 1;
        used = h;
      }
    }
    if (end == piece.From) {
      if (!force) return false;
      end = piece.From + 1;
      used = note[piece.From].Height;
    }
    foot.Height += used;
    foot.Pieces.push_back({piece.Note, piece.From, end});
    if (end < piece.To) foot.Carry.push_back({piece.Note, end, piece.To});
    return true;
  }

  const std::vector<TFlowLine>& Lines;
  int Top, Limit, Grid;
  const TFlowNotes* Notes;
  std::vector<int>& Pad;
};

}  // namespace

TFlowPages BreakPages(const std::vector<TFlowLine>& lines, int top, int limit, int grid,
                      const std::vector<bool>* turns, const TFlowNotes* notes) {
  TFlowPages out;
  out.Pages.assign(1, {});
  out.Foot.assign(1, {});
  out.Pad.assign(lines.size(), 0);
  const TPageFiller filler(lines, top, limit, grid, notes, out.Pad);
  const auto pageEmpty = [&] { return out.Pages.back().empty() && out.Foot.back().empty(); };
  const auto newPage = [&] {
    out.Pages.emplace_back();
    out.Foot.emplace_back();
  };
  std::vector<TNotePiece> carry;
  TFoot foot;
  size_t i = 0;
  while (i < lines.size() || !carry.empty()) {
    if (i >= lines.size() || lines[i].Break) {
      // Notes still going on have pages of their own before the break.
      if (!carry.empty()) {
        if (!pageEmpty()) newPage();
        filler.Fill(i, i, carry, foot);
        out.Foot.back() = std::move(foot.Pieces);
        carry = std::move(foot.Carry);
        continue;
      }
      if (!pageEmpty()) newPage();
      ++i;
      continue;
    }
    if (pageEmpty() && lines[i].Gap && lines[i].Droppable) {
      ++i;
      continue;
    }
    const size_t k = filler.Fill(i, lines.size(), carry, foot);
    size_t end = k;
    const bool overflow = k < lines.size() && !lines[k].Break;
    if (overflow) {
      size_t b = k;
      while (b > i && !BreakAllowedBefore(lines, b, i)) --b;
      // No allowed break on the whole page: break where it is full.
      end = b > i ? b : k;
      // Where the page turns, the reader should not carry half a word
      // over: a line earlier when the page may end there (one line only,
      // so the page stays as full as its neighbour but for a line).
      const size_t page = out.Pages.size() - 1;
      const bool turnsHere =
          turns ? (page < turns->size() ? (*turns)[page] : turns->back()) : false;
      if (turnsHere && b > i) {
        const size_t last = LastLineBefore(lines, end, i);
        if (last < end && lines[last].Hyphenated && last > i && BreakAllowedBefore(lines, last, i))
          end = last;
      }
      if (end != k) filler.Fill(i, end, carry, foot);  // the notes of the lines kept
    }
    for (size_t j = i; j < end; ++j) out.Pages.back().push_back(j);
    out.Foot.back() = std::move(foot.Pieces);
    carry = std::move(foot.Carry);
    i = end;
    if (overflow) newPage();
  }
  if (out.Pages.size() > 1 && pageEmpty()) {
    out.Pages.pop_back();
    out.Foot.pop_back();
  }
  return out;
}
