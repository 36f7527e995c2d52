// The anchor table: named places inside the book.
//
// Each book has its own (layout/book_tables.h), filled from its anchors
// chunk by LoadBook (book/loader.h), emptied by TBook::Clear, and read by
// link following ("#" + name) and by page references (an item's code is an
// index into the table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TAnchor {
  std::string Name;  // 8-bit characters as stored; case matters
  int32_t Page = 0;  // page index the anchor points to, as stored: it is not
                     // checked against the page count (SetPage copes with
                     // any value: below 0 gives page 0, past the end raises
                     // OnPastEnd)
};

// Index = position in the anchors chunk.
using TAnchors = std::vector<TAnchor>;

// Index of the first anchor whose Name equals name exactly (case-sensitive),
// or -1.
int FindAnchor(const TAnchors& anchors, const std::string& name);
