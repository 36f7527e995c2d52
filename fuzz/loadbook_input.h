// The two forms of fuzz_loadbook's input.
//
// First byte even: the rest is a book container, read as is.
// First byte odd: the rest is the container's parts uncompressed, each as a
// u16 length and its bytes, in the order header, images payload, anchors
// payload, styles payload, then the page payloads (the last one is the
// closing entry). They are compressed and framed into a container here, so
// that mutations reach the record readers behind the bzip2 checksums.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

namespace fuzzinput {

inline void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// u32 n + bzip2 at block size 1 (quick to make; the reader takes any size).
inline std::vector<uint8_t> Chunk(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> packed = CompressBuffer(payload, 1);
  PutU32(out, static_cast<uint32_t>(packed.size()));
  Append(out, packed);
  return out;
}

inline std::vector<uint8_t> Assemble(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> parts;
  size_t at = 0;
  while (at + 2 <= size) {
    size_t n = data[at] | size_t{data[at + 1]} << 8;
    at += 2;
    if (n > size - at) n = size - at;
    parts.emplace_back(data + at, data + at + n);
    at += n;
  }
  parts.resize(parts.size() < 5 ? 5 : parts.size());
  std::vector<uint8_t> out = parts[0];
  out.resize(1603, 0);
  Append(out, Chunk(parts[1]));
  Append(out, Chunk(parts[2]));
  std::vector<std::vector<uint8_t>> records;
  for (size_t i = 4; i < parts.size(); ++i) {
    std::vector<uint8_t> record{0};
    const std::vector<uint8_t> chunk = Chunk(parts[i]);
    PutU32(record, static_cast<uint32_t>(chunk.size()));
    Append(record, chunk);
    records.push_back(std::move(record));
  }
  size_t next = out.size() + 4 + 4 * records.size();
  PutU32(out, static_cast<uint32_t>(records.size()));
  for (const auto& r : records) {
    PutU32(out, static_cast<uint32_t>(next));
    next += r.size();
  }
  for (const auto& r : records) Append(out, r);
  Append(out, Chunk(parts[3]));
  return out;
}

// The parts form of a book (for seeds).
inline std::vector<uint8_t> PartsInput(const BookSpec& book) {
  std::vector<std::vector<uint8_t>> parts = {EncodeHeader(book.Header), EncodeImages(book.Images),
                                             EncodeAnchors(book.Anchors),
                                             EncodeStyles(book.Styles)};
  for (const PageSpec& page : book.Pages) parts.push_back(EncodePagePayload(page));
  parts.push_back(EncodePagePayload(book.Closing));
  std::vector<uint8_t> out{1};
  for (const auto& part : parts) {
    if (part.size() > 0xFFFF) return {};
    PutU16(out, static_cast<uint16_t>(part.size()));
    Append(out, part);
  }
  return out;
}

}  // namespace fuzzinput
