// Book images: every picture of the book, read once from the images chunk
// and kept as a ready pixel block for the life of the book. Image number n
// is the book's Images[n] (layout/book_tables.h).
//
// Image record (little-endian): i32 ascent, u8 overhang, then a stored
// picture as TXif::LoadFromStream reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams.h"
#include "gfx/image_surface.h"

class TImageItem {
 public:
  std::int32_t Ascent = 0;      // rows above the baseline: the top is drawn at baseline - Ascent
  std::uint8_t Overhang = 0;    // the next item starts this far left of the right edge
  std::unique_ptr<TXif> Image;  // plain-memory picture, owned
  // The bytes its pixel stream held (TXif::DecodeStored): width x height x 4
  // when the record is exact; the picture is cut or padded to that otherwise.
  std::size_t StoredBytes = 0;

  TImageItem();  // an empty 0 x 0 picture
  // Reads one image record at the stream's position. Throws BookError when
  // the record is damaged or runs past the stream's end.
  explicit TImageItem(TFile& stream);
  virtual ~TImageItem() = default;

  int Width() const { return Image ? Image->Width : 0; }
  int Height() const { return Image ? Image->Height : 0; }
};

// An image record read up to its pixel stream, which a memory stream holds:
// the item (a 0 x 0 picture until decoded), the stored picture's header and
// where its packed bytes lie (inside the stream's Data, which must outlive
// the decoding).
struct TPendingImage {
  std::unique_ptr<TImageItem> Item;
  TXif::TStoredPicture Stored;
  const std::uint8_t* Packed = nullptr;
};
// Reads one image record as TImageItem's constructor does (same checks and
// messages), leaving the stream right after the record, without decoding.
TPendingImage ReadPendingImage(TMemFile& stream);

// A book's images in chunk order; owns its items.
using TBookImages = std::vector<std::unique_ptr<TImageItem>>;

// Reads one image record from the stream and appends it to images (throws
// BookError as TImageItem's constructor does; images is then unchanged).
void AddImage(TBookImages& images, TFile& stream);
