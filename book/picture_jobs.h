// The pixel streams of a book's pictures, decoded on the machine's cores
// after the images chunk's records have been walked. The verdict is the one
// a walk that decoded each picture in turn would give: the first picture, in
// chunk order, that does not decode. Pictures may be decoded in several
// rounds (those a view needs first, the rest later); each is decoded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
  // Decodes every picture not done yet, those of first (as Decode takes
  // them) before any other: one whose stream holds several blocks alone, its
  // blocks on every core, the rest in one batch in which those of first
  // start before the others. Calls firstDone once, on whichever thread ends
  // the last of first, while the others go on: the caller may then use
  // those pictures. Exceptions other than BookError pass through, as
  // Decode's do: a picture of first whose decoding ended by one is not
  // Done, and firstDone is not called when one came before the batch.
  void DecodeFirst(std::vector<std::size_t> first, const std::function<void()>& firstDone);
  // Every picture not decoded yet.
  std::vector<std::size_t> Left() const;
  // Throws BookError for the first failed picture in chunk order, named as
  // the loader names it; does nothing when none failed.
  void ThrowFirstFailure() const;

 private:
  std::vector<std::size_t> Order(std::vector<std::size_t> which) const;
  void Run(const std::vector<std::size_t>& order, std::size_t firstCount,
           const std::function<void()>& firstDone);
  void DecodeOne(TJob& job, const TPixelPlace& place);
};
