// The end of a bound program's payload, before the certificate table that
// code signing appends to a Windows program: the readers and the tools
// find the trailer there, whichever system they run on.
#include <algorithm>
#include <cstring>

#include "book/book_source.h"

namespace {

uint32_t U32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

}  // namespace

uint64_t BoundPayloadEnd(const std::function<bool(uint64_t, void*, size_t)>& read,
                         uint64_t fileSize) {
  uint8_t dos[64];
  if (fileSize < 512 || !read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
    return fileSize;
  const uint32_t pe = U32At(dos + 0x3C);
  // The signature, the file header and a PE32+ optional header up to and
  // including the security directory (entry 4 of the data directories).
  uint8_t head[24 + 144 + 8];
  if (pe > fileSize - sizeof head || !read(pe, head, sizeof head) || U32At(head) != 0x00004550)
    return fileSize;
  const uint8_t* optional = head + 24;
  if ((optional[0] | optional[1] << 8) != 0x20B) return fileSize;  // PE32+ only: ours
  const uint32_t certOffset = U32At(optional + 144), certSize = U32At(optional + 148);
  if (certOffset == 0 || uint64_t{certOffset} + certSize != fileSize) return fileSize;
  uint64_t end = certOffset;
  uint8_t pad[8];
  if (end >= 8 && read(end - 8, pad, 8))
    for (int i = 7; i >= 1 && pad[i] == 0; --i) --end;
  return end;
}

bool FindBoundTrailer(const uint8_t* bytes, size_t size, TBoundTrailer& result) {
  const uint64_t end = BoundPayloadEnd(
      [&](uint64_t offset, void* into, size_t length) {
        if (offset > size || length > size - offset) return false;
        std::memcpy(into, bytes + offset, length);
        return true;
      },
      size);
  const size_t tail = static_cast<size_t>(std::min<uint64_t>(end, BoundTrailerMaxSize));
  return ParseBoundTrailer(bytes + end - tail, tail, end, result);
}
