// The graphics half's records behind the handles of platform/api.h: drawing
// contexts (memory, window, printer) and graphics objects (bitmap sections,
// fonts), with the process-wide table that owns them.
//
// Handles are checked against that table, so a stale or foreign handle makes
// an operation fail instead of touching freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api.h"
#include "platform/common/seams.h"

namespace plat {

struct ObjRec {
  enum class Kind : std::uint8_t { Bitmap, Font };
  explicit ObjRec(Kind k) : kind(k) {}
  virtual ~ObjRec() = default;
  ObjRec(const ObjRec&) = delete;
  ObjRec& operator=(const ObjRec&) = delete;

  const Kind kind;
  bool stock = false;  // made by the layer itself; deleting it does nothing
};

class SizedFace;  // platform/fonts.h

}  // namespace plat

namespace plat::detail {

// A writable block of pixel words (0x00RRGGBB; bytes blue, green, red, spare).
struct PixelSpan {
  std::uint8_t* top = nullptr;  // first byte of the top row
  std::ptrdiff_t pitch = 0;     // bytes from a row to the one below it (negative when bottom-up)
  int width = 0, height = 0;

  bool Empty() const { return !top || width <= 0 || height <= 0; }
  std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(top + pitch * y); }
};

struct BitmapObj final : ObjRec {
  BitmapObj() : ObjRec(Kind::Bitmap) {}
  int width = 0, height = 0;
  bool bottomUp = true;
  std::unique_ptr<std::uint8_t[]> memory;  // width × height × 4 bytes, zeroed at creation
  DcRec* selectedIn = nullptr;             // a bitmap is in at most one context

  PixelSpan Pixels() const;
};

struct FontObj final : ObjRec {
  FontObj() : ObjRec(Kind::Font) {}
  FontDescription description;
  int selections = 0;  // contexts holding it

  // The face to measure and draw with, found on first use; null when no font
  // file could be opened (such a font measures 0 and draws nothing).
  SizedFace* Face();

 private:
  SizedFace* face_ = nullptr;
  bool resolved_ = false;
};

}  // namespace plat::detail

namespace plat {

struct DcRec {
  enum class Kind : std::uint8_t { Memory, Window, Printer };
  explicit DcRec(Kind k) : kind(k) {}
  DcRec(const DcRec&) = delete;
  DcRec& operator=(const DcRec&) = delete;

  const Kind kind;
  detail::BitmapObj* bitmap = nullptr;  // memory contexts: the drawing target
  detail::FontObj* font = nullptr;
  COLORREF textColor = 0;
  int bkMode = OPAQUE;
  HWND window = nullptr;                    // window contexts
  std::vector<Rect>* drawnRects = nullptr;  // TrackDrawing's list, when set
  std::unique_ptr<PrintTarget> printer;     // printer contexts
};

}  // namespace plat

namespace plat::detail {

// Null unless the handle is a live record of that kind.
DcRec* LiveDC(HDC dc);
BitmapObj* LiveBitmap(HGDIOBJ obj);
FontObj* LiveFont(HGDIOBJ obj);

// Hands a new context to the table that owns every context; returns its handle.
HDC AdoptContext(std::unique_ptr<DcRec> dc);
// Deselects everything from a context and frees it.
void DestroyContext(DcRec* dc);

// The pixels drawing on a context lands in: the selected bitmap of a memory
// context, the backing store of a window context; empty for a printer.
PixelSpan DrawingPixels(const DcRec& dc);
// Tells the window behind a window context that `changed` was drawn.
void PixelsDrawn(const DcRec& dc, const Rect& changed);

}  // namespace plat::detail
