// The block structure of a bzip2 stream, for doing its blocks at once.
//
// A stream is "BZh" and a level digit (the block size in 100,000s), then
// blocks, each starting with the 48-bit mark 0x314159265359 and its 32-bit
// CRC, then the 48-bit end mark 0x177245385090, the 32-bit combined CRC and
// up to 7 bits of padding; bits run from the high bit of each byte. Blocks do
// not depend on each other, so a stream of several can be decoded block by
// block on several cores, and single-block streams compressed on several
// cores can be joined into one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct TBz2Layout {
  char Level = '9';                      // the header's digit
  std::vector<std::uint64_t> Blocks;     // bit offset of each block mark, ascending
  std::uint64_t End = 0;                 // bit offset of the end mark
  std::vector<std::uint32_t> BlockCrcs;  // the CRC after each block mark
  std::uint32_t CombinedCrc = 0;         // the CRC after the end mark
};

// The layout of a stream that looks well formed: a header, a block mark
// right after it, and the end mark, combined CRC and padding closing the
// input exactly; marks are found by their bit pattern, so a pattern inside a
// block's data shows up as a block too (decoding the pieces tells). None for
// anything else (no blocks, bytes after the stream, a header of another kind).
std::optional<TBz2Layout> FindBz2Blocks(const std::uint8_t* input, std::size_t length);

// Block i of the layout as a stream of its own: the header, the block's
// bits, an end mark and the block's CRC as the combined CRC. It decodes to
// exactly what block i contributes to the whole stream, when the marks
// found are the stream's real block starts.
std::vector<std::uint8_t> Bz2BlockAsStream(const std::uint8_t* input, const TBz2Layout& layout,
                                           std::size_t block);

// The combined CRC of blocks with the given CRCs, as a stream stores it.
std::uint32_t CombineBz2Crcs(const std::vector<std::uint32_t>& crcs);

// Joins streams of one block each and of one level (as libbz2 makes them
// for inputs that fit one block) into one stream holding their blocks in
// order; it decodes to the pieces' bytes one after the other. Throws
// std::invalid_argument for a piece that is not such a stream.
std::vector<std::uint8_t> JoinBz2Streams(const std::vector<std::vector<std::uint8_t>>& pieces);

// Largest input that libbz2 always compresses into one block at the given
// level (its first run-length step can grow data by a quarter).
inline constexpr std::size_t Bz2OneBlockInput(int level) {
  return static_cast<std::size_t>(level) * 80000 - 100;
}
