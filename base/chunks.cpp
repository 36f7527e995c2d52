// Compressed chunks over libbz2.
#include "base/chunks.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <string>

#include "base/book_error.h"
#include "base/bz2_blocks.h"
#include "base/bz2_memory.h"
#include "base/parallel.h"

#include <atomic>
#include <optional>

namespace {

// The decoder's state (some 64 KB) and its table (up to 900,000 words,
// sized by the stream's declared block size whatever its length).
thread_local TBz2Memory<2> DecoderMemory(size_t{32} << 10);

// Owns one bzip2 decompression stream; ended on every way out.
class Bz2Decoder {
 public:
  Bz2Decoder() {
    std::memset(&Stream, 0, sizeof Stream);
    Stream.bzalloc = &TBz2Memory<2>::Alloc;
    Stream.bzfree = &TBz2Memory<2>::Free;
    Stream.opaque = &DecoderMemory;
    int rc = BZ2_bzDecompressInit(&Stream, 0, 0);
    if (rc == BZ_MEM_ERROR) throw std::bad_alloc();  // the machine's limit, not the book
    if (rc != BZ_OK)
      throw BookError("bzip2 decoder could not start (code " + std::to_string(rc) + ")");
  }
  ~Bz2Decoder() { BZ2_bzDecompressEnd(&Stream); }
  Bz2Decoder(const Bz2Decoder&) = delete;
  Bz2Decoder& operator=(const Bz2Decoder&) = delete;

  bz_stream Stream;
};

const char* CodeName(int rc) {
  switch (rc) {
    case BZ_OK: return "BZ_OK";
    case BZ_STREAM_END: return "BZ_STREAM_END";
    case BZ_PARAM_ERROR: return "BZ_PARAM_ERROR";
    case BZ_MEM_ERROR: return "BZ_MEM_ERROR";
    case BZ_DATA_ERROR: return "BZ_DATA_ERROR";
    case BZ_DATA_ERROR_MAGIC: return "BZ_DATA_ERROR_MAGIC";
    default: return "unexpected code";
  }
}

std::string Progress(size_t consumed, size_t length, size_t produced) {
  return "after " + std::to_string(consumed) + " of " + std::to_string(length) +
         " input bytes and " + std::to_string(produced) + " output bytes";
}

unsigned Piece(size_t n) { return static_cast<unsigned>(std::min<size_t>(n, UINT_MAX)); }

// A growable output block that leaves its spare bytes untouched (so a
// generous first guess costs address space, not page faults or zeroing).
class OutputBlock {
 public:
  explicit OutputBlock(size_t capacity) : Bytes(new uint8_t[capacity]), Capacity(capacity) {}
  uint8_t* Data() { return Bytes.get(); }
  size_t Size() const { return Capacity; }
  void Grow(size_t capacity, size_t used) {
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
    std::memcpy(bigger.get(), Bytes.get(), used);
    Bytes = std::move(bigger);
    Capacity = capacity;
  }

 private:
  std::unique_ptr<uint8_t[]> Bytes;
  size_t Capacity;
};

// Streams at least this long are looked at for several blocks.
constexpr size_t SplitFrom = 16 * 1024;

// Takes n bytes from the budget the blocks of one stream share.
bool Take(std::atomic<size_t>& budget, size_t n) {
  size_t left = budget.load();
  do {
    if (left < n) return false;
  } while (!budget.compare_exchange_weak(left, left - n));
  return true;
}

// One block cut out as a stream: its bytes, or none when it does not decode
// cleanly to its end (then the marks found were not all block starts) or
// the blocks together would pass the budget.
std::optional<std::vector<uint8_t>> DecodeBlock(const std::vector<uint8_t>& piece,
                                                std::atomic<size_t>& budget) {
  Bz2Decoder decoder;
  bz_stream& s = decoder.Stream;
  // Grown as the plain decoding grows its block, never cleared: a block
  // gives far less than the room taken for it, and untouched room costs
  // neither page faults nor zeroing.
  std::optional<OutputBlock> out;
  size_t produced = 0, capacity = 0;
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(piece.data()));
  s.avail_in = Piece(piece.size());
  for (;;) {
    if (produced == capacity) {
      const size_t more = std::max<size_t>(piece.size() * 4, capacity);
      if (!Take(budget, more)) return std::nullopt;
      if (out)
        out->Grow(capacity + more, produced);
      else
        out.emplace(more);
      capacity += more;
    }
    s.next_out = reinterpret_cast<char*>(out->Data() + produced);
    s.avail_out = Piece(capacity - produced);
    const unsigned before = s.avail_out;
    const int rc = BZ2_bzDecompress(&s);
    produced += before - s.avail_out;
    if (rc == BZ_STREAM_END) {
      if (s.avail_in != 0) return std::nullopt;
      budget.fetch_add(capacity - produced);
      return std::vector<uint8_t>(out->Data(), out->Data() + produced);
    }
    if (rc != BZ_OK || (s.avail_in == 0 && s.avail_out != 0)) return std::nullopt;
  }
}

// The stream's blocks decoded on several cores and joined, or none when the
// stream is not plainly several good blocks; the caller then decodes it in
// one go, which gives the one verdict (and message) for every stream.
std::optional<std::vector<uint8_t>> DecompressBlocks(const uint8_t* input, size_t length,
                                                     size_t limit) {
  const std::optional<TBz2Layout> layout = FindBz2Blocks(input, length);
  if (!layout || layout->Blocks.size() < 2 ||
      CombineBz2Crcs(layout->BlockCrcs) != layout->CombinedCrc)
    return std::nullopt;
  const size_t n = layout->Blocks.size();
  std::vector<std::optional<std::vector<uint8_t>>> parts(n);
  std::atomic<size_t> budget{limit};
  ParallelFor(n, [&](size_t i) {
    if (budget.load() == 0) return;
    parts[i] = DecodeBlock(Bz2BlockAsStream(input, *layout, i), budget);
  });
  size_t total = 0;
  for (const auto& p : parts) {
    if (!p) return std::nullopt;
    total += p->size();
  }
  if (total > limit) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(total);
  for (const auto& p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

// One stream decoded through output windows the caller picks, with the one
// set of verdicts: damaged, ends early, expands beyond the limit.
class TDecodeRun {
 public:
  enum TStep { End, Full, More };
  TDecodeRun(const uint8_t* input, size_t length, size_t limit)
      : Input(input), Length(length), Limit(limit) {}

  // One call into the library with room bytes of output at out: End when
  // the stream has ended, Full when the window is used up; throws when the
  // stream is damaged or the input ran out.
  TStep Step(uint8_t* out, size_t room) {
    bz_stream& s = Decoder.Stream;
    s.next_in = const_cast<char*>(reinterpret_cast<const char*>(Input + Consumed));
    s.avail_in = Piece(Length - Consumed);
    s.next_out = reinterpret_cast<char*>(out);
    s.avail_out = Piece(room);
    const unsigned inBefore = s.avail_in, outBefore = s.avail_out;
    const int rc = BZ2_bzDecompress(&s);
    Consumed += inBefore - s.avail_in;
    Produced += outBefore - s.avail_out;
    if (rc == BZ_STREAM_END) return End;
    // The decoder's tables for the stream's block size could not be had:
    // memory, told as such by whoever catches it, not damage.
    if (rc == BZ_MEM_ERROR) throw std::bad_alloc();
    if (rc != BZ_OK)
      throw BookError(std::string("bzip2 stream damaged: ") + CodeName(rc) + " (code " +
                      std::to_string(rc) + ") " + Progress(Consumed, Length, Produced));
    if (s.avail_out == 0) return Full;
    if (Consumed == Length || inBefore == s.avail_in)
      throw BookError("bzip2 stream ends early: " + std::string(CodeName(rc)) + " (code " +
                      std::to_string(rc) + ") " + Progress(Consumed, Length, Produced));
    return More;
  }

  // The output has reached the limit: one more call with no room tells a
  // stream that ends exactly there from one that would go on.
  void AtLimit() {
    if (TriedAtLimit)
      throw BookError("bzip2 stream expands beyond the limit of " + std::to_string(Limit) +
                      " bytes " + Progress(Consumed, Length, Produced));
    TriedAtLimit = true;
  }

  size_t Produced = 0;

 private:
  Bz2Decoder Decoder;
  const uint8_t* Input;
  size_t Length, Limit, Consumed = 0;
  bool TriedAtLimit = false;
};

}  // namespace

std::vector<uint8_t> DecompressBuffer(const uint8_t* input, size_t length, size_t guess,
                                      size_t limit) {
  // The output starts at guess (or one step) and at least doubles whenever
  // it fills, so a stream that expands a thousandfold still costs only a
  // handful of reallocations; the result is one block of the exact length.
  // A long stream of several blocks is first tried block by block on the
  // machine's cores; whatever that finds odd is left to the plain decoding.
  if (length >= SplitFrom && !InParallelJob() && WorkerCount() > 1) {
    try {
      if (auto out = DecompressBlocks(input, length, limit)) return std::move(*out);
    } catch (const std::exception&) {
      // out of memory or threads: the plain decoding gives its own verdict
    }
  }
  size_t step = std::max<size_t>(256, (length + 255) / 256 * 256);
  size_t capacity = std::max<size_t>(1, std::min(guess ? guess : step, limit));
  OutputBlock out(capacity);
  TDecodeRun run(input, length, limit);
  for (;;) {
    const TDecodeRun::TStep got = run.Step(out.Data() + run.Produced, capacity - run.Produced);
    if (got == TDecodeRun::End) break;
    if (got != TDecodeRun::Full) continue;
    if (capacity >= limit) {
      run.AtLimit();
      continue;
    }
    capacity = std::min(limit, std::max(capacity + step, capacity * 2));
    out.Grow(capacity, run.Produced);
  }
  return std::vector<uint8_t>(out.Data(), out.Data() + run.Produced);
}

size_t DecompressInto(const uint8_t* input, size_t length, uint8_t* dst, size_t room,
                      size_t limit) {
  room = std::min(room, limit);
  // A long stream of several blocks goes block by block on the machine's
  // cores, as DecompressBuffer does it.
  if (length >= SplitFrom && !InParallelJob() && WorkerCount() > 1) {
    const std::vector<uint8_t> out = DecompressBuffer(input, length, room, limit);
    if (!out.empty()) std::memcpy(dst, out.data(), std::min(room, out.size()));
    return out.size();
  }
  // Output past room goes here, over and over: only its length counts.
  thread_local std::unique_ptr<uint8_t[]> spill;
  constexpr size_t Spill = 64 * 1024;
  TDecodeRun run(input, length, limit);
  for (;;) {
    const size_t produced = run.Produced;
    TDecodeRun::TStep step;
    if (produced < room) {
      step = run.Step(dst + produced, room - produced);
    } else {
      if (!spill) spill.reset(new uint8_t[Spill]);
      step = run.Step(spill.get(), std::min(Spill, limit - produced));
    }
    if (step == TDecodeRun::End) return run.Produced;
    if (step == TDecodeRun::Full && run.Produced >= limit) run.AtLimit();
  }
}

namespace {

std::string At(int64_t offset) { return " at offset " + std::to_string(offset); }

uint32_t ReadLength(TFile& source, const char* what, int32_t start) {
  uint8_t b[4] = {};
  if (source.Read(b, 4) != 4)
    throw BookError(std::string(what) + At(start) + ": length field ends early");
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Reads n bytes that the framing promises, refusing a length that runs past
// the end of the source before anything is allocated.
std::vector<uint8_t> ReadBody(TFile& source, uint32_t n, const char* what, int32_t start) {
  int64_t remaining = int64_t{source.Size()} - source.Position();
  if (int64_t{n} > remaining)
    throw BookError(std::string(what) + At(start) + " declares " + std::to_string(n) +
                    " bytes but only " + std::to_string(std::max<int64_t>(remaining, 0)) +
                    " remain");
  std::vector<uint8_t> body(n);
  if (n > 0 && source.Read(body.data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n))
    throw BookError(std::string(what) + At(start) + ": source ends early");
  return body;
}

}  // namespace

void ReadChunk(TFile& source, TMemFile& target) {
  target.SetSize(0);
  target.Seek(0);
  int32_t start = source.Position();
  uint32_t n = ReadLength(source, "compressed chunk", start);
  std::vector<uint8_t> packed = ReadBody(source, n, "compressed chunk", start);
  try {
    target.Data = DecompressBuffer(packed.data(), packed.size(), size_t{10} * n);
  } catch (const BookError& e) {
    throw BookError("compressed chunk" + At(start) + ": " + e.what());
  }
  target.Seek(0);
}

void ReadPageChunk(TFile& source, TFile& target) {
  int32_t start = source.Position();
  uint8_t reserved = 0;
  if (source.Read(&reserved, 1) != 1) throw BookError("page record" + At(start) + " ends early");
  uint32_t n = ReadLength(source, "page record", start);
  std::vector<uint8_t> inner = ReadBody(source, n, "page record", start);
  target.Write(inner.data(), static_cast<int32_t>(inner.size()));
}
