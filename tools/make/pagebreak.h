// Breaking the stream of a book's lines into pages: each page is filled as
// far as it goes and then ends at the last place a page may end, so that
// lines that keep with the next (a paragraph's first and last two lines, a
// heading, the line before a way back) are never split from it. Body lines
// start on a baseline grid counted from the top margin, so the lines of
// facing pages line up.
//
// Footnotes go to the foot of the page whose line calls them, under a rule.
// A note too long for the room left is split after a line and continued at
// the foot of the next page, before that page's own notes; a page whose
// foot continues a note takes no new call (the line calling one starts the
// next page), so that every note starts on its caller's page.
#pragma once

#include <cstddef>
#include <vector>

struct TFlowLine {
  int Height = 0;
  bool Grid = false;       // its top goes on the grid
  bool Gap = false;        // room, not a line (never decides a break)
  bool Droppable = false;  // room left out at the top of a page
  bool Break = false;      // a forced page break
  bool KeepWithNext = false;
  bool Hyphenated = false;  // it ends in a hyphen
  // A gap set as it is, though not a whole grid line: the lines after it
  // keep its offset from the grid, until a line off the grid (a heading, a
  // picture) or the page's end.
  bool Shifts = false;
  std::vector<size_t> Notes{};  // footnotes it calls: indices into TFlowNotes::Lines
};

struct TFlowNotes {
  std::vector<std::vector<TFlowLine>> Lines;  // each note's lines (gaps among them)
  int Rule = 0;                               // the height of the rule above a page's notes
};

// Lines [From, To) of note Note.
struct TNotePiece {
  size_t Note = 0, From = 0, To = 0;
};

struct TFlowPages {
  std::vector<std::vector<size_t>> Pages;     // line indices, page by page
  std::vector<int> Pad;                       // per line: room added above it to reach the grid
  std::vector<std::vector<TNotePiece>> Foot;  // per page: the notes at its foot, in order
};

// Lines are drawn while top + height stays below `limit`; `grid` 0 means none.
// A page that `turns` (the last of what the reader shows at once: the right
// page of a spread, or every page of a one-page book) does not end in a
// hyphen where it may end a line earlier; `turns` null: none does. A
// page holds at least one line, of the body or of a note.
TFlowPages BreakPages(const std::vector<TFlowLine>& lines, int top, int limit, int grid,
                      const std::vector<bool>* turns = nullptr, const TFlowNotes* notes = nullptr);
