// T2D: a grid of cells, one per pixel of the page surface. The reader uses it
// as the link map: page drawing fills each clickable item's rectangle with
// the address of its TViewItem, the mouse handlers read the cell under the
// pointer. 0 is the empty value. Cells are stored top-down, row by row.
#pragma once

#include <cstdint>
#include <vector>

class T2D {
 public:
  std::uintptr_t* Cursor = nullptr;  // current cell, set by Seek
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uintptr_t> Cells;  // Width*Height cells, 0 after Create

  T2D() = default;
  T2D(int width, int height) { Create(width, height); }

  // Sizes the grid (negative sizes count as 0); every cell starts at 0.
  void Create(int width, int height);
  // Cursor = cell (x, y); no range test.
  void Seek(int x, int y);
  // Value of cell (x, y); 0 outside the grid.
  std::uintptr_t Get(int x, int y);
  // Stores value in the inclusive rectangle after clamping each corner into
  // the grid: a rectangle sticking out is cut at the edges, one wholly
  // outside collapses onto the nearest border row or column, corners that
  // are swapped after clamping fill nothing. An empty grid is left alone.
  // Filling the whole grid with 0 clears only the cells that can be set.
  void FillRect(int x1, int y1, int x2, int y2, std::uintptr_t value);

 private:
  // Every cell outside the inclusive rectangle Used* is 0 (none when
  // UsedRight < UsedLeft), so clearing the grid clears that box alone.
  // Cells written directly are not tracked: FillRect is the way in.
  std::int32_t UsedLeft = 0, UsedTop = 0, UsedRight = -1, UsedBottom = -1;
};
