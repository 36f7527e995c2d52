// Book images: the list of pictures read from the images chunk.
#include "gfx/book_images.h"

#include <string>

#include "base/book_error.h"

TImageItem::TImageItem() : Image(std::make_unique<TXif>(0, 0, false)) {}

TImageItem::TImageItem(TFile& stream) : TImageItem() {
  const std::int32_t start = stream.Position();
  // Ascent takes 4 bytes and overhang 1, so fewer than 5 left cannot hold the fixed part.
  if (std::int64_t{stream.Size()} - start < 5)
    throw BookError("image record at stream offset " + std::to_string(start) + " ends early");
  Ascent = ReadI32(stream);
  Overhang = ReadU8(stream);
  StoredBytes = Image->LoadFromStream(stream);
}

TPendingImage ReadPendingImage(TMemFile& stream) {
  TPendingImage pending;
  pending.Item = std::make_unique<TImageItem>();
  const std::int32_t start = stream.Position();
  if (std::int64_t{stream.Size()} - start < 5)
    throw BookError("image record at stream offset " + std::to_string(start) + " ends early");
  pending.Item->Ascent = ReadI32(stream);
  pending.Item->Overhang = ReadU8(stream);
  pending.Stored = TXif::ReadStoredHeader(stream);
  pending.Packed = stream.Data.data() + stream.Position();
  // ReadStoredHeader has already checked PackedLength against the bytes left, so this lands within
  // the stream.
  stream.Seek(stream.Position() + static_cast<std::int32_t>(pending.Stored.PackedLength));
  return pending;
}

void AddImage(TBookImages& images, TFile& stream) {
  images.push_back(std::make_unique<TImageItem>(stream));
}
