// The picture a printer receives: the page surface as blocks of fx x fy
// printer dots per pixel, handed over at its own size (the printer context
// enlarges it as it places it, or in bands), never enlarged in memory.
#pragma once

#include "gfx/pixel_view.h"
#include "platform/api.h"

// Prints the whole view with its top-left at the printable area's corner.
// False when the printer could not take it (for lack of memory); what went
// wrong is then in PrintFailure when the context knows, else it was memory.
bool PrintBlocks(plat::HDC printer, const tview& picture, int fx, int fy);

// How a picture of width x height pixels goes onto a sheet whose printable
// area is sheetX x sheetY dots (0: not known, taken as room enough) at
// blocks of fx x fy dots per pixel: those blocks when it fits; else the
// largest whole blocks that fit (the same in both directions where the
// resolution is, down to 1 x 1); else, as the picture cannot fit even at a
// dot per pixel, the picture made smaller (ShrunkWidth x ShrunkHeight, its
// shape kept) at 1 x 1. Scaled tells whether the page prints smaller than
// asked.
struct TSheetFit {
  int Fx = 1, Fy = 1;
  int ShrunkWidth = 0, ShrunkHeight = 0;  // 0: printed at its own size
  bool Scaled = false;
};
TSheetFit FitToSheet(int width, int height, int fx, int fy, int sheetX, int sheetY);
