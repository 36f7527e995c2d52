// Little-endian field reads from a book stream that never go past the data:
// each read either delivers every byte asked for or reports false.
#pragma once

#include <cstdint>
#include <string>

class TFile;

class TRecordReader {
 public:
  explicit TRecordReader(TFile& file) : File(file) {}

  // Bytes between the stream position and its end (0 when past the end).
  int64_t Remaining() const;

  bool Bytes(void* target, int64_t count);
  bool U8(uint8_t& value);
  bool U16(uint16_t& value);
  bool U32(uint32_t& value);
  bool I32(int32_t& value);
  // A text of count bytes; refused (false, text untouched) when the
  // stream holds fewer, so a damaged length never drives an allocation.
  bool Text(std::string& text, uint32_t count);

 private:
  TFile& File;
};

// Decodes a little-endian 16-bit value from two bytes.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
