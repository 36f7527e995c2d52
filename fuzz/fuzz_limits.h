// The loader's limits for the fuzz targets that load books. Small limits
// keep each run quick (a few hundred bytes of bzip2 can expand to the
// reader's 16 MiB limit of a chunk, which takes libbz2 some 50 ms to give
// out); the checks they exercise are the same, and their edges lie within
// the reach of the fuzzer's inputs.
#pragma once

#include <cstddef>

#include "book/loader.h"

namespace fuzzinput {

inline TLoadLimits FuzzLimits() {
  TLoadLimits limits;
  limits.MaxImagesChunk = size_t{256} << 10;
  limits.MaxChunk = size_t{64} << 10;
  limits.MaxPageChunk = size_t{64} << 10;
  limits.MaxPictureBytes = size_t{64} << 10;
  limits.MaxAllPictureBytes = size_t{256} << 10;
  limits.MaxPictures = 1024;
  limits.MaxPages = 64;
  limits.MaxStyles = 1024;
  limits.MaxDimension = 1024;
  return limits;
}

}  // namespace fuzzinput
