#include "tools/make/pagebreak.h"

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

}  // namespace

TFlowPages BreakPages(const std::vector<TFlowLine>& lines, int top, int limit, int grid,
                      const std::vector<bool>* turns) {
  TFlowPages out;
  out.Pages.assign(1, {});
  out.Pad.assign(lines.size(), 0);
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i].Break) {
      if (!out.Pages.back().empty()) out.Pages.emplace_back();
      ++i;
      continue;
    }
    if (out.Pages.back().empty() && lines[i].Gap && lines[i].Droppable) {
      ++i;
      continue;
    }
    // Fill: the first line always goes on (no line is taller than a page).
    int y = top;
    size_t k = i;
    for (; k < lines.size() && !lines[k].Break; ++k) {
      const int pad = lines[k].Grid ? GridPad(y, top, grid) : 0;
      if (k > i && y + pad + lines[k].Height >= limit) break;
      out.Pad[k] = pad;
      y += pad + lines[k].Height;
    }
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
    }
    for (size_t j = i; j < end; ++j) out.Pages.back().push_back(j);
    i = end;
    if (overflow) out.Pages.emplace_back();
  }
  if (out.Pages.size() > 1 && out.Pages.back().empty()) out.Pages.pop_back();
  return out;
}
