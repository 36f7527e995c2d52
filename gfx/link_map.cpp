// T2D: the link map grid.
#include "gfx/link_map.h"

#include <algorithm>

// Keeps a row-by-row grid of values and one rectangle enclosing every nonzero fill since the last
// full clear. FillRect widens that rectangle, and a zero fill of the whole grid wipes just that
// part. Right and bottom of -1 mean nothing is marked.
void T2D::Create(int width, int height) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Cells.assign(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height), 0);
  Cursor = Cells.data();
  UsedLeft = UsedTop = 0;
  UsedRight = UsedBottom = -1;
}

void T2D::Seek(int x, int y) { Cursor = Cells.data() + static_cast<std::ptrdiff_t>(y) * Width + x; }

// A hit also moves Cursor to the cell; off the grid, Cursor stays put.
std::uintptr_t T2D::Get(int x, int y) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  Seek(x, y);
  return *Cursor;
}

void T2D::FillRect(int x1, int y1, int x2, int y2, std::uintptr_t value) {
  // std::clamp needs its low bound no greater than its high one, which an empty grid would break.
  if (Width <= 0 || Height <= 0) return;
  x1 = std::clamp(x1, 0, Width - 1);
  x2 = std::clamp(x2, 0, Width - 1);
  y1 = std::clamp(y1, 0, Height - 1);
  y2 = std::clamp(y2, 0, Height - 1);
  const int n = x2 - x1 + 1;
  if (n < 1 || y2 < y1) return;
  // After one fill of 2,1 to 4,3 on a 10 x 8 grid, this clears 9 cells, not 80.
  if (value == 0 && x1 == 0 && y1 == 0 && x2 == Width - 1 && y2 == Height - 1) {
    if (UsedRight < UsedLeft || UsedBottom < UsedTop) return;
    x1 = UsedLeft;
    y1 = UsedTop;
    x2 = UsedRight;
    y2 = UsedBottom;
    UsedRight = UsedBottom = -1;
    for (int y = y1; y <= y2; ++y) {
      Seek(x1, y);
      std::fill_n(Cursor, x2 - x1 + 1, std::uintptr_t{0});
    }
    return;
  }
  if (value != 0) {
    if (UsedRight < UsedLeft || UsedBottom < UsedTop) {
      UsedLeft = x1;
      UsedTop = y1;
      UsedRight = x2;
      UsedBottom = y2;
    } else {
      UsedLeft = std::min(UsedLeft, x1);
      UsedTop = std::min(UsedTop, y1);
      UsedRight = std::max(UsedRight, x2);
      UsedBottom = std::max(UsedBottom, y2);
    }
  }
  for (int y = y1; y <= y2; ++y) {
    Seek(x1, y);
    std::fill_n(Cursor, n, value);
  }
}
