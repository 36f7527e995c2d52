// Breaking the stream of a book's lines into pages: each page is filled as
// far as it goes and then ends at the last place a page may end, so that
// lines that keep with the next (a paragraph's first and last two lines, a
// heading, the line before a way back) are never split from it. Body lines
// start on a baseline grid counted from the top margin, so the lines of
// facing pages line up.
#pragma once

#include <cstddef>
#include <vector>

struct TFlowLine {
  int Height = 0;
  bool Grid = false;        // its top goes on the grid
  bool Gap = false;         // room, not a line (never decides a break)
  bool Droppable = false;   // room left out at the top of a page
  bool Break = false;       // a forced page break
  bool KeepWithNext = false;
  bool Hyphenated = false;  // it ends in a hyphen
};

struct TFlowPages {
  std::vector<std::vector<size_t>> Pages;  // line indices, page by page
  std::vector<int> Pad;                    // per line: room added above it to reach the grid
};

// Lines are drawn while top + height stays below `limit`; `grid` 0 means none.
// A page that `turns` (the last of what the reader shows at once: the right
// page of a spread, or every page of a one-page book) does not end in a
// hyphen where it may end a line earlier; `turns` null: none does.
TFlowPages BreakPages(const std::vector<TFlowLine>& lines, int top, int limit, int grid,
                      const std::vector<bool>* turns = nullptr);
