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
