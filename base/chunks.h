// Compressed chunks: the framings bzip2 streams travel in inside a book, and
// the one call into the bzip2 library that decompresses them.
//
// Compressed chunk: u32 n, then n bytes holding one complete bzip2 stream.
// Page record: 1 reserved byte, u32 L, then L bytes (one compressed chunk).
//
// Everything here throws BookError for damaged data; nothing ever reads
// outside its input or loops without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams.h"

// No stream may decompress to more than this: a book whose chunk expands
// beyond it is refused (BookError) instead of exhausting memory. The largest
// real chunk (all pictures of a book) is a few megabytes.
inline constexpr size_t MaxDecompressedSize = size_t{256} << 20;  // 256 MiB

// Decompresses the one complete bzip2 stream held in input[0, length) and
// returns exactly its decompressed bytes. guess is the first output size
// (0: the input length rounded up to 256); the block grows geometrically.
// Bytes after the end of the stream are ignored.
// Throws BookError when the stream is damaged or ends early (the message
// names the library code and how many bytes were taken in and given out), or
// when it would expand beyond limit.
std::vector<uint8_t> DecompressBuffer(const uint8_t* input, size_t length, size_t guess,
                                      size_t limit = MaxDecompressedSize);

// DecompressBuffer's decoding with its verdicts and messages, into memory
// the caller has: the first `room` bytes of the output land at dst, any
// further ones (up to limit in all) are counted and dropped. Returns the
// decompressed length. For a block of known size (a picture's pixels) this
// saves the block made for the output and the copy out of it.
size_t DecompressInto(const uint8_t* input, size_t length, uint8_t* dst, size_t room,
                      size_t limit = MaxDecompressedSize);

// Reads one compressed chunk at source's position; target's whole content
// becomes the decompressed bytes, positioned at 0. source stands right after
// the chunk. Throws BookError when the declared length runs past the end of
// source or the stream is damaged (target is then left empty).
void ReadChunk(TFile& source, TMemFile& target);

// Reads the page record at source's position and writes its L inner bytes
// (the compressed chunk) to target at target's position. source stands
// 5 + L bytes further on. Throws BookError when L runs past the end of source.
void ReadPageChunk(TFile& source, TFile& target);
