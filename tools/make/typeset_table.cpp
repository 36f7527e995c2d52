// Tables: a grid that fits the column. Each column is as wide as its
// widest cell when the table fits; otherwise every column keeps its widest
// word and the rest of the room goes to the columns by how much more they
// would take. Cells wrap their words (never hyphenated) within their
// column, aligned as the table says; a row is as many lines as its fullest
// cell; a hairline separates the header from the body.
#include "tools/make/typesetter.h"

#include <algorithm>

#include "styles/styles.h"

namespace typeset_detail {

namespace {

// A cell's lines: the index of each line's first word.
std::vector<size_t> WrapCell(const std::vector<int>& widths, const std::vector<bool>& breakAfter,
                             int space, int room) {
  std::vector<size_t> starts;
  int x = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    const bool fresh =
        starts.empty() || (i > 0 && breakAfter[i - 1]) || x + space + widths[i] > room;
    if (fresh) {
      starts.push_back(i);
      x = widths[i];
    } else {
      x += space + widths[i];
    }
  }
  return starts;
}

}  // namespace

void TTypesetter::Table(const TBlock& b) {
  ParagraphGap(b.Pos);
  const int room = InnerRoom(b);
  const size_t columns = b.Columns.size();
  const int gap = 2 * SpaceWidth;
  // Every cell's words and their widths.
  struct TCell {
    std::vector<TWord> Words;
    std::vector<int> Widths;
    std::vector<bool> BreakAfter;
  };
  std::vector<std::vector<TCell>> cells(b.Cells.size());
  std::vector<int> natural(columns, 0), widest(columns, 0);
  for (size_t r = 0; r < b.Cells.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      TBlock scratch;
      scratch.Pos = b.Pos;
      scratch.Spans = b.Cells[r][c];
      TCell cell;
      cell.Words = MakeWords(scratch, false);
      int line = 0, whole = 0;
      for (const TWord& w : cell.Words) {
        const int width = PieceWidth(w, -1, -1);
        cell.Widths.push_back(width);
        cell.BreakAfter.push_back(w.BreakAfter);
        line += (line > 0 ? SpaceWidth : 0) + width;
        whole = std::max(whole, line);
        if (w.BreakAfter) line = 0;
        widest[c] = std::max(widest[c], width);
      }
      natural[c] = std::max(natural[c], whole);
      cells[r].push_back(std::move(cell));
    }
  }
  // The columns' widths.
  const int avail = std::max(1, room - gap * static_cast<int>(columns - 1));
  int sumNatural = 0, sumWidest = 0;
  for (size_t c = 0; c < columns; ++c) {
    sumNatural += natural[c];
    sumWidest += widest[c];
  }
  std::vector<int> width = natural;
  if (sumNatural > avail) {
    const long spare = std::max(0, avail - sumWidest), wants = std::max(1, sumNatural - sumWidest);
    for (size_t c = 0; c < columns; ++c)
      width[c] = widest[c] + static_cast<int>(spare * (natural[c] - widest[c]) / wants);
  }
  int tableWidth = gap * static_cast<int>(columns - 1);
  for (int w : width) tableWidth += w;

  for (size_t r = 0; r < cells.size(); ++r) {
    std::vector<std::vector<size_t>> starts(columns);
    size_t rowLines = 1;
    for (size_t c = 0; c < columns; ++c) {
      starts[c] = WrapCell(cells[r][c].Widths, cells[r][c].BreakAfter, SpaceWidth, width[c]);
      rowLines = std::max(rowLines, starts[c].size());
    }
    for (size_t k = 0; k < rowLines; ++k) {
      TOutLine line = BlockLine(b, laLeft);
      int x = 0, cellX = 0;
      for (size_t c = 0; c < columns; ++c) {
        const TCell& cell = cells[r][c];
        if (k < starts[c].size()) {
          const size_t from = starts[c][k],
                       to = k + 1 < starts[c].size() ? starts[c][k + 1] : cell.Words.size();
          int used = 0;
          for (size_t i = from; i < to; ++i) used += (i > from ? SpaceWidth : 0) + cell.Widths[i];
          int lead = cellX - x;
          if (b.Columns[c] == TAlign::Right) lead += std::max(0, width[c] - used);
          if (b.Columns[c] == TAlign::Centre) lead += std::max(0, width[c] - used) / 2;
          if (lead > 0) line.Boxes.push_back(FillerBox(lead, std::string()));
          for (size_t i = from; i < to; ++i) {
            if (i > from)
              line.Boxes.push_back(
                  SpaceBox(false, cell.Words[i - 1].LastLink() == cell.Words[i].FirstLink()
                                      ? cell.Words[i].FirstLink()
                                      : std::string()));
            PieceBoxes(cell.Words[i], -1, -1, false, line.Boxes);
            line.Anchors.insert(line.Anchors.end(), cell.Words[i].Anchors.begin(),
                                cell.Words[i].Anchors.end());
          }
          x = line.Width();
        }
        cellX += width[c] + gap;
      }
      if (line.Boxes.empty()) line.Boxes.push_back(FillerBox(1, std::string()));
      // A row stays on one page.
      line.KeepWithNext = k + 1 < rowLines;
      OnGrid(line);
      AddLine(std::move(line));
    }
    if (static_cast<int>(r) + 1 == b.HeaderRows) {
      TOutLine rule = BlockLine(b, laLeft);
      rule.Boxes.push_back(Hairline(tableWidth, 1));
      Measure(rule, Settings.Leading);
      rule.KeepWithNext = true;
      AddLine(std::move(rule));
    }
  }
}

}  // namespace typeset_detail
