// tview: an off-screen picture of 32-bit pixel words 0x00RRGGBB (bytes in
// memory blue, green, red, spare), rows stored bottom-up without padding:
// pixel (x, y), y = 0 the top row, lies at Bits + x*4 + (Height-1-y)*Stride.
//
// Two kinds with the same layout: plain memory (DC == nullptr), or a 32-bit
// bitmap section selected into a memory drawing context, which the platform
// can draw text into and copy to a window or printer.
//
// Rectangles of fills and copies include both corners / are given as
// top-left plus size as stated per operation. Every copy clips against both
// views on all four sides, so no rectangle, however wrong, reaches memory
// outside either view; inside the views the result is the plain copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api.h"

class TUnderlay;

class tview {
 public:
  plat::HBITMAP Bitmap = nullptr;  // the section; none for plain memory
  plat::HDC DC = nullptr;          // memory context holding Bitmap; set only for the device kind
  std::uint8_t* Bits = nullptr;    // first byte of Width*Height*4 pixel bytes
  std::uint8_t* Cursor = nullptr;  // scratch position, set by Seek, moved by NextRow
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;            // bytes per row, always Width*4
  plat::HGDIOBJ OldBitmap = nullptr;  // what DC held before Bitmap
  // While set, every operation of this view that writes its pixels adds the
  // rectangle it wrote (right and bottom excluded) to *Touched; drawing
  // through DC is not seen here (plat::TrackDrawing is for that).
  std::vector<plat::Rect>* Touched = nullptr;
  // While set (TUnderlay::Begin to End), pixels it holds due read as its
  // background's: the operations below draw over those, copy from them and
  // overwrite them accordingly.
  TUnderlay* Underlay = nullptr;

  tview() = default;
  tview(int width, int height, bool withDevice);
  virtual ~tview();
  tview(const tview&) = delete;
  tview& operator=(const tview&) = delete;

  // Releases the old block, then makes a new one of width x height (negative
  // sizes count as 0). Contents are undefined until filled. Throws
  // std::bad_alloc when the block is beyond MaxViewPixels or the memory (or
  // the platform's section) is refused; the view is then empty (0 x 0).
  void SetSize(int width, int height, bool withDevice);
  // Releases the old block and takes width x height pixels (plain kind) at
  // `at`, inside a block that `store` owns and that other views may share:
  // many small pictures made at once take one block instead of one each. The
  // view keeps the block alive until it is released or resized. The caller
  // gives a place inside the block with room for the pixels.
  void SetSizeShared(int width, int height, std::shared_ptr<std::uint32_t[]> store,
                     std::uint32_t* at);
  void Release();
  bool HasDevice() const { return DC != nullptr; }

  // Address of pixel (x, y) / of the start of row y; no range test.
  std::uint32_t* PixelAddress(int x, int y) const {
    return reinterpret_cast<std::uint32_t*>(Bits + std::ptrdiff_t{x} * 4 +
                                            std::ptrdiff_t{Height - 1 - y} * Stride);
  }
  void Seek(int x, int y);
  void NextRow();  // same column, one picture row further down

  // Inclusive rectangle; clipped to the view (x2 < x1 or y2 < y1: nothing).
  void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour);
  void Clear(std::uint32_t colour);

  // This view is the source. (tx, ty): target position of the rectangle
  // whose top-left in this view is (sx, sy) and whose size is w x h.
  void CopyTo(tview& target, int x, int y) const;
  void CopyKeyedTo(tview& target, int x, int y, std::uint32_t key) const;
  void BlendTo(tview& target, int x, int y, std::uint32_t key, std::uint8_t transparency) const;
  void CopyRect(tview& target, int tx, int ty, int w, int h, int sx, int sy) const;
  void CopyRectKeyed(tview& target, int tx, int ty, int w, int h, int sx, int sy,
                     std::uint32_t key) const;
  // transparency 255: nothing; 0: CopyRectKeyed; else BlendPixelsKeyed rows.
  void BlendRect(tview& target, int tx, int ty, int w, int h, int sx, int sy, std::uint32_t key,
                 std::uint8_t transparency) const;
  // Fills this whole view from source's rectangle with top-left (x, y) and
  // this view's size; pixels whose source lies outside source stay as they are.
  void CopyFrom(const tview& source, int x, int y);

  // Copies the whole view to (x, y) of a context (BitBlt, SRCCOPY). A plain
  // view goes through a temporary device-kind band of at most
  // DrawBandPixels (never less than a row), made for the call; never throws.
  void Draw(plat::HDC target, int x, int y) const;

  static constexpr std::int64_t DrawBandPixels = std::int64_t{1} << 18;

  // Adds a written rectangle to Touched, when set; one in the same rows as
  // the last one noted and near it (the next picture on a text line) widens
  // that one instead, so a page notes a few rectangles per line.
  void NoteWritten(int left, int top, int right, int bottom) const {
    if (!Touched || right <= left || bottom <= top) return;
    if (!Touched->empty()) {
      plat::Rect& last = Touched->back();
      if (last.top == top && last.bottom == bottom && left >= last.left &&
          left <= last.right + 32) {
        if (right > last.right) last.right = right;
        return;
      }
    }
    Touched->push_back({left, top, right, bottom});
  }

  // NoteWritten for a rectangle written whole, whatever lay under it: no
  // pixel of it stays due in the underlay.
  void NoteOverwritten(int left, int top, int right, int bottom) const;
  // Puts the underlay's due pixels of the whole view right (none attached:
  // nothing), before the pixels are read past the view's operations.
  void Settle() const;

  // Largest block a view may have (pixels): 2^28, 1 GiB of pixel memory.
  static constexpr std::int64_t MaxViewPixels = std::int64_t{1} << 28;

 private:
  std::unique_ptr<std::uint32_t[]> Block;   // storage of a plain-memory view
  std::shared_ptr<std::uint32_t[]> Shared;  // or the block it shares with others
};
