// Memory streams and little-endian reads.
#include "base/streams.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Position after moving count bytes on, saturated so it never wraps.
int32_t Advance(int32_t pos, int32_t count) {
  // Added in 64 bits, as the 32-bit sum could overflow: 2147483640 + 100 gives INT32_MAX.
  int64_t next = int64_t{pos} + count;
  return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

// How many of count bytes exist at pos in a block of size bytes.
int32_t Available(int32_t pos, int32_t count, int64_t size) {
  if (pos < 0 || pos >= size) return 0;
  // With size 10 and pos 8, a count of 4 gives 2. The test above keeps size - pos positive.
  return static_cast<int32_t>(std::min<int64_t>(count, size - pos));
}

}  // namespace

// ---- TFile ------------------------------------------------------------------

void TFile::SetSize(int32_t) {
  // The argument is not used: an override resizes its storage first, then calls this, which pulls
  // a position beyond the new end back to it.
  int32_t size = Size();
  if (Position() > size) Seek(size);
}

void TFile::Seek(int32_t) {}

void TFile::Write(const void*, int32_t) {}

int32_t TFile::Read(void*, int32_t count) {
  // The base class has no bytes to give, so any real request is short; the buffer is not touched.
  if (count > 0) Short = true;
  return 0;
}

// ---- TMemFile ---------------------------------------------------------------

int32_t TMemFile::Size() { return static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)); }

void TMemFile::SetSize(int32_t n) {
  Data.resize(static_cast<size_t>(std::max(n, 0)));
  TFile::SetSize(n);
}

void TMemFile::Write(const void* buffer, int32_t count) {
  if (count <= 0 || Pos < 0) return;
  int64_t end = int64_t{Pos} + count;
  if (end > INT32_MAX) return;  // sizes are 32-bit: such a write cannot be held
  // Only ever grows: 4 bytes written at 10 make a 12-byte block 14 long, while a 20-byte block
  // keeps its size and its tail.
  if (Data.size() < static_cast<size_t>(end)) Data.resize(static_cast<size_t>(end));
  std::memcpy(Data.data() + Pos, buffer, static_cast<size_t>(count));
  Pos = static_cast<int32_t>(end);
}

int32_t TMemFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t got = Available(Pos, count, static_cast<int64_t>(Data.size()));
  auto* out = static_cast<uint8_t*>(buffer);
  if (got > 0) std::memcpy(out, Data.data() + Pos, static_cast<size_t>(got));
  if (got < count) {
    std::memset(out + got, 0, static_cast<size_t>(count - got));
    Short = true;
  }
  // Moves by the full count even when fewer bytes were there, unlike TDiskFile: 4 bytes asked for
  // at 8 of 10 leave the position at 12, so the next read gets nothing.
  Pos = Advance(Pos, count);
  return got;
}

// ---- TPtrFile ---------------------------------------------------------------

TPtrFile::TPtrFile(const void* block, int32_t length)
    : Block(static_cast<const uint8_t*>(block)),
      Length(length == 0 ? -1 : length),
      Capacity(block ? std::max(length, 0) : 0) {}

TPtrFile::TPtrFile(void* block, int32_t length)
    : TPtrFile(static_cast<const void*>(block), length) {
  Writable = static_cast<uint8_t*>(block);
}

void TPtrFile::Write(const void* buffer, int32_t count) {
  if (count <= 0 || !Writable) return;
  // The block belongs to a fixed capacity and cannot grow: bytes past it are dropped, yet the
  // position below still moves by the whole count.
  int32_t fits = Available(Pos, count, Capacity);
  if (fits > 0) std::memcpy(Writable + Pos, buffer, static_cast<size_t>(fits));
  Pos = Advance(Pos, count);
}

int32_t TPtrFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t got = Available(Pos, count, Capacity);
  auto* out = static_cast<uint8_t*>(buffer);
  if (got > 0) std::memcpy(out, Block + Pos, static_cast<size_t>(got));
  if (got < count) {
    std::memset(out + got, 0, static_cast<size_t>(count - got));
    Short = true;
  }
  Pos = Advance(Pos, count);
  return got;
}

// ---- Little-endian reads ---------------------------------------------------

namespace {
template <size_t N>
uint32_t ReadLittle(TFile& f) {
  // Zeroed because a stream's Read may leave missing bytes untouched. A four-byte read that finds
  // only 34 12 gives 0x1234, and the stream's Short flag is the sign that it was cut off.
  uint8_t b[N] = {};
  f.Read(b, N);
  uint32_t v = 0;
  // Starts at the last byte, the most significant one: for 34 12, v is 0x12 and then 0x1234.
  // Testing before the decrement lets the unsigned index stop after 0.
  for (size_t i = N; i-- > 0;) v = (v << 8) | b[i];
  return v;
}
}  // namespace

uint8_t ReadU8(TFile& f) { return static_cast<uint8_t>(ReadLittle<1>(f)); }
uint16_t ReadU16(TFile& f) { return static_cast<uint16_t>(ReadLittle<2>(f)); }
uint32_t ReadU32(TFile& f) { return ReadLittle<4>(f); }
// Same four bytes read as two's complement: FF FF FF FF is -1 here and 4294967295 from ReadU32.
int32_t ReadI32(TFile& f) { return static_cast<int32_t>(ReadLittle<4>(f)); }
