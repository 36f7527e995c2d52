// Compressed chunks: decompression, the chunk and page-record framings, and
// what damaged data does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/book_error.h"
#include "base/chunks.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

// The bytes are fixed by the seed: two calls with the same n give equal data, and a shorter
// pattern is the start of a longer one. Tests can therefore call it again instead of keeping a
// copy.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>((x >> 16) % 7 + 'a');  // compressible, not trivial
  }
  return v;
}

// Turns a refusal into its message so that tests can search the text. An accepted stream gives an
// empty string, in which no expected words are found, so wrongly accepting damaged data fails the
// caller's check too. Exceptions other than BookError pass through and fail the test.
std::string ErrorOf(const std::vector<uint8_t>& stream, size_t guess = 0,
                    size_t limit = MaxDecompressedSize) {
  try {
    DecompressBuffer(stream.data(), stream.size(), guess, limit);
  } catch (const BookError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Decompress, RoundTripsWhateverTheGuess) {
  std::vector<uint8_t> data = Pattern(30000);
  std::vector<uint8_t> packed = CompressBuffer(data);
  ASSERT_EQ(std::string(packed.begin(), packed.begin() + 4), "BZh9");
  for (size_t guess :
       {size_t{0}, size_t{1}, size_t{100}, data.size(), 10 * packed.size(), size_t{10} << 20}) {
    std::vector<uint8_t> out = DecompressBuffer(packed.data(), packed.size(), guess);
    EXPECT_EQ(out, data) << "guess " << guess;
    EXPECT_EQ(out.capacity(), out.size()) << "guess " << guess;
  }
}

// A compressed empty block still has a bzip2 header and end mark, and decodes without error. That
// differs from an input of no bytes at all, which counts as ending early.
TEST(Decompress, EmptyStreamGivesEmptyBlock) {
  std::vector<uint8_t> packed = CompressBuffer(std::vector<uint8_t>{});
  EXPECT_TRUE(DecompressBuffer(packed.data(), packed.size(), 0).empty());
}

TEST(Decompress, LargeExpansionGrowsGeometrically) {
  // A few hundred bytes expanding to 50 MB: with growth in fixed 256-byte
  // steps this would copy terabytes; geometric growth makes it quick.
  std::vector<uint8_t> data(50u << 20, 0);
  // One byte that is not zero, far from either end, makes the comparison notice output that is
  // lost or shifted while the block grows.
  data[12345678] = 7;
  std::vector<uint8_t> packed = CompressBuffer(data);
  ASSERT_LT(packed.size(), 1000u);
  std::vector<uint8_t> out = DecompressBuffer(packed.data(), packed.size(), 0);
  ASSERT_EQ(out.size(), data.size());
  EXPECT_TRUE(out == data);
}

TEST(Decompress, BytesAfterTheStreamAreIgnored) {
  std::vector<uint8_t> data = Pattern(500);
  std::vector<uint8_t> packed = CompressBuffer(data);
  packed.insert(packed.end(), {1, 2, 3, 4, 5});
  EXPECT_EQ(DecompressBuffer(packed.data(), packed.size(), 0), data);
}

// Each kind of damage must give its own verdict: an error the library finds is named with its
// code, while input that runs out is reported as ending early. All of the messages also say how
// many input bytes were used.
TEST(Decompress, DamagedStreamsStopWithTheLibraryCode) {
  std::vector<uint8_t> packed = CompressBuffer(Pattern(20000));
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    const char* expect;
  };
  std::vector<uint8_t> badMagic = packed;
  badMagic[0] = 'X';
  std::vector<uint8_t> flipped = packed;
  // Eight bytes in the middle lie within the compressed data, so the header is accepted and
  // decoding fails later.
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 8; ++i) flipped[i] ^= 0x5A;
  std::vector<uint8_t> badCrc = packed;
  // The stream header takes bytes 0 to 3 and the block's mark bytes 4 to 9, so byte 10 is the
  // first of the checksum. The block itself decodes normally, and the mismatch shows only once it
  // is complete.
  badCrc[10] ^= 0x01;  // inside the block's stored checksum
  const Case cases[] = {
      {"bad magic", badMagic, "BZ_DATA_ERROR_MAGIC (code -5)"},
      {"flipped bytes", flipped, "BZ_DATA_ERROR (code -4)"},
      {"bad block checksum", badCrc, "BZ_DATA_ERROR (code -4)"},
      {"truncated", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2),
       "ends early"},
      {"header only", std::vector<uint8_t>(packed.begin(), packed.begin() + 4), "ends early"},
      {"nothing", {}, "ends early"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.stream);
    EXPECT_NE(error.find(c.expect), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("input bytes"), std::string::npos) << c.name << ": " << error;
  }
  // Index 3 is the truncated case, so this depends on the order of the table. The decoder takes
  // all it is given before it finds the end missing, so both numbers are half the packed size: a
  // half of 3000 bytes would read "after 3000 of 3000 input bytes".
  std::string truncated = ErrorOf(cases[3].stream);
  EXPECT_NE(truncated.find("after " + std::to_string(packed.size() / 2) + " of " +
                           std::to_string(packed.size() / 2) + " input bytes"),
            std::string::npos)
      << truncated;
}

// The decoder's blocks are kept between streams of a thread: streams of
// every block size, in any order, damaged ones among them, each decode to
// exactly their own bytes.
TEST(Decompress, StreamsOfMixedBlockSizesInTurn) {
  const std::vector<uint8_t> data = Pattern(3000);
  std::vector<uint8_t> damaged = CompressBuffer(data, 5);
  // The first 20 bytes stay intact, so the decoder accepts the level 5 header, starts on the block
  // and fails inside it. That leaves its kept memory in use at the moment of the error.
  for (size_t i = 20; i < damaged.size() - 10; ++i) damaged[i] ^= 0xA5;
  // Every good stream but the very first follows a failed one of level 5. Level 1 then needs
  // smaller blocks than the failed stream did and level 9 larger ones, so neither leftover
  // contents nor a leftover size may affect the result.
  for (int round = 0; round < 2; ++round)
    for (int level : {1, 9, 1, 3, 9, 9, 2, 1}) {
      SCOPED_TRACE(level);
      const std::vector<uint8_t> packed = CompressBuffer(data, level);
      EXPECT_EQ(DecompressBuffer(packed.data(), packed.size(), 0), data);
      EXPECT_THROW(DecompressBuffer(damaged.data(), damaged.size(), 0), BookError);
    }
}

// The limit is inclusive: 1048576 bytes pass under a limit of 1048576 and are refused under
// 1048575.
TEST(Decompress, RefusesStreamsBeyondTheLimit) {
  std::vector<uint8_t> data(1 << 20, 'z');
  std::vector<uint8_t> packed = CompressBuffer(data);
  EXPECT_EQ(DecompressBuffer(packed.data(), packed.size(), 0, data.size()).size(), data.size());
  std::string error = ErrorOf(packed, 0, data.size() - 1);
  EXPECT_NE(error.find("beyond the limit of 1048575 bytes"), std::string::npos) << error;
  // A large guess does not get past the limit either.
  error = ErrorOf(packed, size_t{1} << 30, 4096);
  // The guess of 1 GB is far above both the data and the limit, yet the message names the 4096
  // given by the caller.
  EXPECT_NE(error.find("beyond the limit of 4096 bytes"), std::string::npos) << error;
}

// One byte over MaxDecompressedSize is enough for a refusal when the caller gives no limit of its
// own. Zeros pack so tightly that the size of the input gives no warning of the size of the
// output.
TEST(Decompress, BombBeyondTheDefaultLimitIsRefused) {
  std::vector<uint8_t> data(MaxDecompressedSize + 1, 0);
  std::vector<uint8_t> packed = CompressBuffer(data);
  data = {};
  std::string error = ErrorOf(packed, 10 * packed.size());
  EXPECT_NE(error.find("beyond the limit of " + std::to_string(MaxDecompressedSize)),
            std::string::npos)
      << error;
}

// Decoding into the caller's block gives DecompressBuffer's verdict, word
// for word, and its bytes up to the room given; the rest is only counted.
TEST(Decompress, IntoABlockGivesTheSameBytesAndVerdicts) {
  const std::vector<uint8_t> data = Pattern(20000);
  const std::vector<uint8_t> packed = CompressBuffer(data);
  std::vector<uint8_t> flipped = packed;
  for (size_t i = packed.size() / 2; i < packed.size() / 2 + 8; ++i) flipped[i] ^= 0x5A;
  const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
  const std::vector<uint8_t> empty = CompressBuffer(std::vector<uint8_t>{});
  struct Case {
    const char* name;
    // A reference, so the table copies no streams; the vectors it names have to outlive it.
    const std::vector<uint8_t>& stream;
    // Room is how many bytes the caller's block can take, and limit is how many the stream may
    // expand to. Running out of room is no error, while passing the limit is.
    size_t room, limit;
  };
  const Case cases[] = {
      {"exact room", packed, data.size(), data.size() + 100},
      {"room short of the data", packed, 12345, data.size()},
      {"no room", packed, 0, MaxDecompressedSize},
      {"room past the data", packed, data.size() + 999, MaxDecompressedSize},
      {"data past the limit", packed, 1000, data.size() - 1},
      {"room past the limit", packed, data.size(), 5000},
      {"empty stream", empty, 16, 16},
      {"damaged", flipped, data.size(), data.size()},
      {"truncated", truncated, data.size(), data.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string plainError, intoError;
    std::vector<uint8_t> plain;
    try {
      // The plain decoder serves as the reference. It gets the room as its guess, which must not
      // change its result.
      plain = DecompressBuffer(c.stream.data(), c.stream.size(), c.room, c.limit);
    } catch (const BookError& e) {
      plainError = e.what();
    }
    // The extra byte is a guard behind the room. It also keeps the block from being empty in the
    // case with no room.
    std::vector<uint8_t> block(c.room + 1, 0xEE);
    size_t produced = 0;
    try {
      produced = DecompressInto(c.stream.data(), c.stream.size(), block.data(), c.room, c.limit);
    } catch (const BookError& e) {
      intoError = e.what();
    }
    EXPECT_EQ(intoError, plainError);
    // For a refused stream only the messages are compared; what the block then holds is left open.
    if (!plainError.empty()) continue;
    // The count covers the whole output, not just the part stored. With room for 12345 of 20000
    // bytes, produced is 20000 and kept is 12345.
    EXPECT_EQ(produced, plain.size());
    const size_t kept = std::min(c.room, plain.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + kept, block.begin()));
    EXPECT_EQ(block[std::min(c.room, c.limit)], 0xEE) << "written past the room";
  }
}

// The chunk starts at offset 3, with other bytes before and after it, so reading has to begin at
// the source's position and stop exactly at "tail". The target begins with old bytes and a
// position of 7, and neither may survive.
TEST(Chunk, ReadChunkReplacesTargetAndLeavesSourceAfterTheChunk) {
  std::vector<uint8_t> payload = Pattern(4000);
  std::vector<uint8_t> chunk = MakeChunk(payload);
  TMemFile source({9, 9, 9});
  source.Seek(3);
  source.Write(chunk.data(), static_cast<int32_t>(chunk.size()));
  source.Write("tail", 4);
  source.Seek(3);

  TMemFile target({1, 2, 3, 4, 5, 6, 7, 8});
  target.Seek(7);
  ReadChunk(source, target);
  EXPECT_EQ(target.Data, payload);
  EXPECT_EQ(target.Position(), 0);
  EXPECT_EQ(source.Position(), 3 + static_cast<int32_t>(chunk.size()));
  EXPECT_FALSE(source.RanShort());
}

// An empty payload still replaces the target: the three old bytes go and the position returns from
// 2 to 0.
TEST(Chunk, EmptyPayloadLeavesTargetEmptyAtZero) {
  std::vector<uint8_t> chunk = MakeChunk({});
  TMemFile source(chunk);
  TMemFile target({1, 2, 3});
  target.Seek(2);
  ReadChunk(source, target);
  EXPECT_TRUE(target.Data.empty());
  EXPECT_EQ(target.Position(), 0);
}

TEST(Chunk, ExpandsMoreThanTenfold) {
  std::vector<uint8_t> payload(200000, 'q');
  std::vector<uint8_t> chunk = MakeChunk(payload);
  // Makes sure the case is the intended one: an output block of ten times the chunk's size would
  // be too small and has to grow.
  ASSERT_LT(chunk.size() * 10, payload.size());
  TMemFile source(chunk);
  TMemFile target;
  ReadChunk(source, target);
  EXPECT_EQ(target.Data, payload);
}

// A chunk starts with a four-byte length, low byte first, and the bzip2 stream follows. The length
// must be checked against what the source really holds before it is relied on.
TEST(Chunk, DeclaredLengthPastTheSourceIsAnError) {
  std::vector<uint8_t> chunk = MakeChunk(Pattern(1000));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* expect;
  };
  std::vector<uint8_t> cut(chunk.begin(), chunk.end() - 10);
  std::vector<uint8_t> huge = chunk;
  // Byte 3 is the highest byte of the length, so the value stays positive as a signed number but
  // is far larger than the source.
  huge[3] = 0x7F;  // n near 2 GB
  std::vector<uint8_t> damaged = chunk;
  // Byte 4 is the first of the stream, the B of its BZh mark. The length is still right, so the
  // error comes from the decoder and not from the framing.
  damaged[4] = 'Q';
  const Case cases[] = {
      {"cut", cut, "declares"},
      {"huge length", huge, "declares"},
      {"half a length", {0x10, 0x00}, "length field ends early"},
      {"empty source", {}, "length field ends early"},
      {"damaged stream", damaged, "BZ_DATA_ERROR_MAGIC"},
  };
  for (const Case& c : cases) {
    TMemFile source(c.bytes);
    TMemFile target({1, 2, 3});
    try {
      ReadChunk(source, target);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const BookError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(c.expect), std::string::npos) << c.name << ": " << what;
      // The message also says where the chunk began, whichever step failed.
      EXPECT_NE(what.find("compressed chunk at offset 0"), std::string::npos) << what;
    }
    // The target is empty after a failure too, so a caller never finds its old three bytes and
    // takes them for the chunk's content.
    EXPECT_TRUE(target.Data.empty()) << c.name;
  }
}

TEST(Chunk, LengthIsCheckedAgainstABlockStream) {
  std::vector<uint8_t> chunk = MakeChunk(Pattern(1000));
  // The block holds only part of the chunk although a larger Length is recorded.
  TPtrFile source(static_cast<const void*>(chunk.data()), 40);
  // The recorded size now agrees with the chunk's declared length, but reads still end after 40
  // bytes. A check of the size alone would pass, so the short read itself has to raise the error.
  source.SetSize(static_cast<int32_t>(chunk.size()));
  TMemFile target;
  EXPECT_THROW(ReadChunk(source, target), BookError);
}

TEST(PageRecord, CopiesExactlyItsInnerBytes) {
  std::vector<uint8_t> inner(86);
  // The values run from 0 to 255 in steps of 3 without wrapping, so no two bytes are equal and a
  // copy shifted by one would show.
  for (size_t i = 0; i < inner.size(); ++i) inner[i] = static_cast<uint8_t>(i * 3);
  std::vector<uint8_t> record = MakePageRecord(inner);
  ASSERT_EQ(record.size(), 91u);
  record.insert(record.begin(), {7, 7});
  record.push_back(0xEE);

  TMemFile source(record);
  source.Seek(2);
  TMemFile target({'a', 'b', 'c'});
  target.Seek(3);
  // The inner bytes are written at the target's position and what stands before it is kept,
  // whereas ReadChunk replaces its target. The 91 bytes used are the 86 inner ones and 5 of
  // framing.
  ReadPageChunk(source, target);
  EXPECT_EQ(source.Position(), 2 + 91);
  ASSERT_EQ(target.Size(), 3 + 86);
  EXPECT_EQ(std::vector<uint8_t>(target.Data.begin() + 3, target.Data.end()), inner);
  EXPECT_EQ(target.Data[0], 'a');
}

// The records end before the first byte, after it, within the length and one byte short of the
// content. In none of them may part of the content reach the target.
TEST(PageRecord, TruncatedRecordsAreErrors) {
  std::vector<uint8_t> record = MakePageRecord(std::vector<uint8_t>(50, 1));
  const std::vector<uint8_t> cases[] = {
      {},
      {0},
      {0, 50, 0},
      std::vector<uint8_t>(record.begin(), record.end() - 1),
  };
  for (const auto& bytes : cases) {
    TMemFile source(bytes);
    TMemFile target;
    EXPECT_THROW(ReadPageChunk(source, target), BookError) << bytes.size();
    EXPECT_EQ(target.Size(), 0);
  }
}

TEST(PageRecord, WalksThroughToThePayload) {
  PageSpec page;
  page.Lines.push_back(MakeLine({{65, 5}, {32, 5}}, 2));
  std::vector<uint8_t> payload = EncodePagePayload(page);
  TMemFile source(MakePageRecord(MakeChunk(payload)));
  TMemFile raw, content;
  ReadPageChunk(source, raw);
  // ReadChunk begins at the source's position, so raw must go back to its start after being
  // filled.
  raw.Seek(0);
  ReadChunk(raw, content);
  EXPECT_EQ(content.Data, payload);
  // The chunk fills the record exactly, with no bytes left over.
  EXPECT_EQ(raw.Position(), raw.Size());
}
