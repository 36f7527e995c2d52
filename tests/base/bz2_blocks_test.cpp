// Streams of several blocks: joining one-block pieces, and decoding such a
// stream block by block, which must give what decoding it in one go gives,
// including the refusal of a damaged stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/book_error.h"
#include "base/bz2_blocks.h"
#include "base/chunks.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 99;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<uint8_t>(x >> 24 & 0x3F);  // half compressible: many blocks
  }
  return v;
}

// The data in one-block pieces at level 1, joined into one stream.
std::vector<uint8_t> Joined(const std::vector<uint8_t>& data) {
  return CompressStream(data.data(), data.size(), StreamOptions{1, true});
}

// One-block pieces of noise joined into one stream: its blocks found, cut
// out and decoded.
void BlocksInOrder(size_t blocks) {
  const std::vector<uint8_t> data = Noise((blocks - 1) * Bz2OneBlockInput(1) + 1234);
  const std::vector<uint8_t> stream = Joined(data);
  if (blocks > 6) {
    ASSERT_GT(stream.size(), size_t{1} << 19);  // past the length scanned at once
  }
  const auto layout = FindBz2Blocks(stream.data(), stream.size());
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->Level, '1');
  EXPECT_EQ(layout->Blocks.size(), blocks);
  EXPECT_EQ(CombineBz2Crcs(layout->BlockCrcs), layout->CombinedCrc);
  // Decoded in one go (the library's own loop on one core) and block by block.
  EXPECT_EQ(DecompressBuffer(stream.data(), stream.size(), 0), data);
  std::vector<uint8_t> pieces;
  for (size_t i = 0; i < layout->Blocks.size(); ++i) {
    const std::vector<uint8_t> one = Bz2BlockAsStream(stream.data(), *layout, i);
    const std::vector<uint8_t> part = DecompressBuffer(one.data(), one.size(), 0);
    pieces.insert(pieces.end(), part.begin(), part.end());
  }
  EXPECT_EQ(pieces, data);
  // Same data, same bytes, whatever the threads did.
  EXPECT_EQ(Joined(data), stream);
}

// Six blocks (a short stream, scanned for marks on one core) and thirty
// (long enough to be scanned on several).
TEST(Bz2Blocks, JoinedPiecesAreOneStreamOfTheirBlocksInOrder) {
  for (size_t blocks : {size_t{6}, size_t{30}}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    BlocksInOrder(blocks);
  }
}

TEST(Bz2Blocks, ShortDataIsLibbz2sOwnStream) {
  const std::vector<uint8_t> data = Noise(1000);
  EXPECT_EQ(Joined(data), CompressBuffer(data, 1));
}

TEST(Bz2Blocks, DamagedOrOddStreamsGetThePlainVerdict) {
  const std::vector<uint8_t> data = Noise(3 * Bz2OneBlockInput(1));
  const std::vector<uint8_t> stream = Joined(data);
  const auto layout = FindBz2Blocks(stream.data(), stream.size());
  ASSERT_TRUE(layout);
  // A flipped bit inside the second block: refused, as one decoding refuses it.
  std::vector<uint8_t> damaged = stream;
  damaged[static_cast<size_t>((layout->Blocks[1] + layout->Blocks[2]) / 16)] ^= 0x10;
  EXPECT_THROW(DecompressBuffer(damaged.data(), damaged.size(), 0), BookError);
  // Bytes after the end of the stream are ignored, as always.
  std::vector<uint8_t> trailing = stream;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_FALSE(FindBz2Blocks(trailing.data(), trailing.size()));
  EXPECT_EQ(DecompressBuffer(trailing.data(), trailing.size(), 0), data);
  // A limit below the data still stops it.
  EXPECT_THROW(DecompressBuffer(stream.data(), stream.size(), 0, data.size() - 1), BookError);
  // Cut short: refused.
  EXPECT_THROW(DecompressBuffer(stream.data(), stream.size() - 20, 0), BookError);
}

}  // namespace
