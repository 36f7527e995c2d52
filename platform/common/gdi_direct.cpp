// Direct access to a context's pixels, for the drawing that BitBlt cannot
// express (the reader's fade blends straight into its window).
#include <algorithm>

#include "platform/common/gdi_objects.h"

namespace plat {

using namespace detail;

bool GetContextPixels(HDC dc, PixelRows* rows) {
  if (!rows) return false;
  *rows = {};
  const DcRec* rec = LiveDC(dc);
  if (!rec) return false;
  const PixelSpan span = DrawingPixels(*rec);
  if (span.Empty()) return false;
  // Rows of whole words: every pitch handed out is a multiple of 4 bytes.
  rows->top = span.Row(0);
  rows->pitch = span.pitch / 4;
  rows->width = span.width;
  rows->height = span.height;
  return true;
}

void PixelsWritten(HDC dc, const Rect& changed) {
  const DcRec* rec = LiveDC(dc);
  if (!rec) return;
  const PixelSpan span = DrawingPixels(*rec);
  if (span.Empty()) return;
  const Rect clipped{std::max(changed.left, 0), std::max(changed.top, 0),
                     std::min(changed.right, span.width), std::min(changed.bottom, span.height)};
  PixelsDrawn(*rec, clipped);
}

}  // namespace plat
