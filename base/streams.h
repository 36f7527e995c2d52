// Byte streams.
//
// Streams: TFile is the abstract base; TMemFile owns a growable block,
// TPtrFile reads a block somebody else owns, TDiskFile reads and writes a
// file. Positions, sizes and counts are signed 32-bit byte counts; integers
// read through a stream are copied byte for byte (book data is little-endian).
//
// Safety contract (book data is outside input):
// - The memory streams never touch a byte outside their block. A Read that
//   asks for more than exists from the position copies what exists, zeroes
//   the rest of the caller's buffer, returns the number of bytes copied and
//   sets RanShort(). The position still advances by the full count asked
//   for, so a later read past the end stays short too.
// - A negative count reads or writes nothing and returns 0 (it does not set
//   RanShort()).
// - Seek never clamps: a stream may stand beyond its end (reads there are
//   short, a TMemFile write there zero-fills the gap).
// - Stream operations swallow platform failures; a TDiskFile whose open
//   failed reads 0 bytes per Read, leaving the caller's buffer unchanged. A
//   TDiskFile read at the end of the file returns the bytes it got, leaves
//   the rest of the buffer as it was and sets RanShort(). The ReadU8/16/32
//   helpers below start from zero, so a short integer is never garbage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFile {
 public:
  virtual ~TFile() = default;

  virtual int32_t Size() = 0;
  // Base rule: a position beyond the (new) size is pulled back to the size.
  virtual void SetSize(int32_t n);
  virtual int32_t Position() = 0;
  virtual void Seek(int32_t n);
  virtual void Write(const void* buffer, int32_t count);
  // Returns the number of bytes delivered. The base stream delivers nothing.
  virtual int32_t Read(void* buffer, int32_t count);

  // True once any Read on this stream delivered fewer bytes than asked for
  // (a truncated record). Sticky until ResetRanShort().
  bool RanShort() const { return Short; }
  void ResetRanShort() { Short = false; }

 protected:
  bool Short = false;
};

// A growable block owned by the stream. Data's length is the stream's size.
// The offset of the next byte is the field Pos (C++ cannot give a field the
// same name as the Position() operation).
class TMemFile : public TFile {
 public:
  std::vector<uint8_t> Data;
  int32_t Pos = 0;

  TMemFile() = default;
  explicit TMemFile(std::vector<uint8_t> data) : Data(std::move(data)) {}

  int32_t Size() override;
  void SetSize(int32_t n) override;
  int32_t Position() override { return Pos; }
  void Seek(int32_t n) override { Pos = n; }
  void Write(const void* buffer, int32_t count) override;
  int32_t Read(void* buffer, int32_t count) override;
};

// Reads a block somebody else owns; the block must outlive the stream.
// Length is -1 when the creator gave 0. SetSize only records a new Length
// (it does not clamp the position); reads and writes are still bounded by
// the block as created, never by a Length set later.
// A stream made over a const block is read-only: Write does nothing. One made
// over a writable block writes inside the block only.
class TPtrFile : public TFile {
 public:
  const uint8_t* Block = nullptr;
  int32_t Pos = 0;
  int32_t Length = -1;

  TPtrFile(const void* block, int32_t length);
  TPtrFile(void* block, int32_t length);

  int32_t Size() override { return Length; }
  void SetSize(int32_t n) override { Length = n; }
  int32_t Position() override { return Pos; }
  void Seek(int32_t n) override { Pos = n; }
  void Write(const void* buffer, int32_t count) override;
  int32_t Read(void* buffer, int32_t count) override;
  // The bytes of the block as created: what may be read in place, whatever
  // SetSize has made of Size().
  int32_t BlockBytes() const { return Capacity; }

 private:
  int32_t Capacity = 0;         // bytes of the block as created
  uint8_t* Writable = nullptr;  // null for a read-only stream
};

// Little-endian reads; a short read gives 0 bytes for what was missing (and
// sets the stream's RanShort()).
uint8_t ReadU8(TFile& f);
uint16_t ReadU16(TFile& f);
uint32_t ReadU32(TFile& f);
int32_t ReadI32(TFile& f);
