// TXif: the pixel view the rest of the program creates. Adds reading a
// compressed picture from a stream, single-pixel access, a one-pixel outline,
// left-right mirroring and a nearest-neighbour zoom (zoom.cpp).
//
// Stored picture (little-endian): u32 packed length, i32 width, i32 height,
// then packed length bytes of one bzip2 stream holding width*height*4 bytes
// of pixel words in the view layout (rows bottom-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/streams.h"
#include "gfx/pixel_view.h"

// Where an empty plain view puts the pixels it decodes: a place with room
// for them inside a block many pictures share (tview::SetSizeShared), or,
// with none given, a block of its own.
struct TPixelPlace {
  std::shared_ptr<std::uint32_t[]> Store;
  std::uint32_t* At = nullptr;
};

class TXif : public tview {
 public:
  TXif() = default;
  TXif(int width, int height, bool withDevice) : tview(width, height, withDevice) {}
  ~TXif() override = default;

  // Limits on a stored picture, checked before anything is allocated: each
  // side at most MaxPictureSide, the pixel count at most MaxPicturePixels
  // (a page-sized picture is well below both).
  static constexpr std::int32_t MaxPictureSide = 16384;
  static constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 25;

  // Reads one stored picture at the stream's position and leaves the stream
  // just after it. Keeps the view's kind (device or plain). Throws BookError
  // (base/book_error.h) for a size out of range, a packed length running past
  // the stream's end, a short read or a damaged pixel stream; on a throw the
  // view is left as it was.
  // Returns how many bytes the pixel stream held: width x height x 4 for a
  // picture stored exactly; the view is cut or padded with zeros otherwise.
  std::size_t LoadFromStream(TFile& stream);

  // LoadFromStream in two halves, so that many pictures can be decoded at
  // once: the header read and checked (the stream is left at the packed
  // bytes, throws as LoadFromStream), then the packed bytes decoded into the
  // view (throws BookError for a damaged stream; the view then stays as it was).
  struct TStoredPicture {
    std::int32_t Start = 0;  // stream offset of the header, for messages
    std::uint32_t PackedLength = 0;
    std::int32_t Width = 0, Height = 0;
  };
  static TStoredPicture ReadStoredHeader(TFile& stream);
  std::size_t DecodeStored(const TStoredPicture& picture, const std::uint8_t* packed,
                           const TPixelPlace& place = {});

  // Decompresses one bzip2 stream and copies the result to Bits from its
  // start. At most the view's Width*Height*4 bytes are written; when the
  // stream yields fewer, the remaining bytes are set to 0 (black, spare 0).
  // Throws BookError for a damaged stream.
  void LoadPixels(const std::uint8_t* packed, std::size_t length);

  // Single pixels, all 32 bits as stored. Out-of-range coordinates read 0 and
  // write nothing.
  std::uint32_t PixelAt(int x, int y) const;
  void PutPixel(int x, int y, std::uint32_t value);

  // One-pixel outline of the inclusive rectangle: columns x1 and x2 for every
  // y in y1..y2, then rows y1 and y2 for every x in x1..x2.
  void FrameRect(int x1, int y1, int x2, int y2, std::uint32_t value);

  // Mirrors the picture left to right, in place.
  void Mirror();

  // A new plain-memory picture of newWidth x newHeight, nearest neighbour
  // with 16.16 steps. A new width or height of 0 or less, or an empty source,
  // gives an empty 0 x 0 picture.
  std::unique_ptr<TXif> Zoom(int newWidth, int newHeight) const;

 private:
  std::size_t DecodeStoredInPlace(const TStoredPicture& picture, const std::uint8_t* packed,
                                  std::size_t expected, const TPixelPlace& place);
};
