// The pixel streams of a book's pictures, decoded on the machine's cores
// after the images chunk's records have been walked. The verdict is the one
// a walk that decoded each picture in turn would give: the first picture, in
// chunk order, that does not decode. Pictures may be decoded in several
// rounds (those a view needs first, the rest later); each is decoded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image_surface.h"

class TImageItem;

struct TPictureJobs {
  std::vector<std::uint8_t> Chunk;  // the decompressed images chunk, when kept here
  struct TJob {
    TImageItem* Item = nullptr;
    TXif::TStoredPicture Stored;
    const std::uint8_t* Packed = nullptr;  // inside the images chunk's bytes
    std::optional<std::string> Failure;    // what decoding said, when it failed
    bool Done = false;
  };
  std::vector<TJob> Jobs;  // in chunk order

  // Decodes the given pictures (indices into Jobs, repeats allowed; any
  // already done are skipped), longest streams first so that a large picture does not start
  // last and keep the others waiting on one core. A BookError of a picture
  // is kept as its Failure; other exceptions (memory) pass through.
  void Decode(std::vector<std::size_t> which);
  // Every picture not decoded yet.
  std::vector<std::size_t> Left() const;
  // Whether any picture decoded so far failed.
  bool Failed() const;
  // Throws BookError for the first failed picture in chunk order, named as
  // the loader names it; does nothing when none failed.
  void ThrowFirstFailure() const;
};
