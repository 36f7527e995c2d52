#include "styles/record_reader.h"

#include <utility>

#include "base/streams.h"

int64_t TRecordReader::Remaining() const {
  const int64_t left = int64_t{File.Size()} - int64_t{File.Position()};
  return left > 0 ? left : 0;
}

bool TRecordReader::Bytes(void* target, int64_t count) {
  if (count < 0 || count > Remaining()) return false;
  if (count == 0) return true;
  return File.Read(target, static_cast<int32_t>(count)) == count;
}

bool TRecordReader::U8(uint8_t& value) { return Bytes(&value, 1); }

bool TRecordReader::U16(uint16_t& value) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  value = LoadU16(b);
  return true;
}

bool TRecordReader::U32(uint32_t& value) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool TRecordReader::I32(int32_t& value) {
  uint32_t u;
  if (!U32(u)) return false;
  value = static_cast<int32_t>(u);
  return true;
}

bool TRecordReader::Text(std::string& text, uint32_t count) {
  if (count > Remaining()) return false;
  std::string bytes(count, '\0');
  if (!Bytes(bytes.data(), count)) return false;
  text = std::move(bytes);
  return true;
}
