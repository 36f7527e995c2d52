// Finding the blocks of a bzip2 stream by their marks, cutting one block out
// as a stream, and joining one-block streams.
#include "base/bz2_blocks.h"

#include "base/parallel.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint64_t BlockMark = 0x314159265359ull;
constexpr std::uint64_t EndMark = 0x177245385090ull;
constexpr std::uint64_t HeaderBits = 32;
// Streams from this length on are scanned for marks on several cores.
constexpr std::size_t ScanInParallelFrom = 256 * 1024;

// n <= 57 bits at bit offset `bit`, high bit first; bytes past the end read 0.
std::uint64_t Bits(const std::uint8_t* d, std::size_t length, std::uint64_t bit, int n) {
  const std::size_t byte = static_cast<std::size_t>(bit >> 3);
  std::uint64_t v = 0;
  if (byte + 8 <= length) {
    for (int i = 0; i < 8; ++i) v = v << 8 | d[byte + i];
  } else {
    for (int i = 0; i < 8; ++i) v = v << 8 | (byte + i < length ? d[byte + i] : 0);
  }
  return (v << (bit & 7)) >> (64 - n);
}

// Bits appended high bit first.
class TBitWriter {
 public:
  void Put(std::uint64_t value, int n) {  // n <= 32
    Buffer = Buffer << n | (value & ((std::uint64_t{1} << n) - 1));
    Live += n;
    while (Live >= 8) {
      Live -= 8;
      Out.push_back(static_cast<std::uint8_t>(Buffer >> Live));
    }
  }
  // Bits [from, to) of d: the output brought to a byte boundary, then whole
  // bytes made straight from two input bytes each, then the last few bits.
  void Copy(const std::uint8_t* d, std::size_t length, std::uint64_t from, std::uint64_t to) {
    if (Live != 0 && to - from >= 8) {
      const int n = 8 - Live;
      Put(Bits(d, length, from, n), n);
      from += static_cast<std::uint64_t>(n);
    }
    if (Live == 0 && to - from >= 8) {
      const std::size_t bytes = static_cast<std::size_t>((to - from) / 8);
      const std::size_t first = static_cast<std::size_t>(from / 8);
      const int shift = static_cast<int>(from % 8);
      const std::size_t at = Out.size();
      Out.resize(at + bytes);
      std::uint8_t* out = Out.data() + at;
      // With a shift, output byte i also takes the high bits of input byte
      // first + i + 1, which still holds bits before `to` (so within d).
      if (shift == 0) {
        std::memcpy(out, d + first, bytes);
      } else {
        for (std::size_t i = 0; i < bytes; ++i)
          out[i] =
              static_cast<std::uint8_t>(d[first + i] << shift | d[first + i + 1] >> (8 - shift));
      }
      from += std::uint64_t{bytes} * 8;
    }
    while (from + 32 <= to) {
      Put(Bits(d, length, from, 32), 32);
      from += 32;
    }
    if (to > from)
      Put(Bits(d, length, from, static_cast<int>(to - from)), static_cast<int>(to - from));
  }
  void Put48(std::uint64_t mark) {
    Put(mark >> 24, 24);
    Put(mark & 0xFFFFFF, 24);
  }
  std::vector<std::uint8_t> Finish() {
    if (Live > 0) Put(0, 8 - Live);
    return std::move(Out);
  }
  void Reserve(std::size_t bytes) { Out.reserve(bytes); }

 private:
  std::vector<std::uint8_t> Out;
  std::uint64_t Buffer = 0;
  int Live = 0;
};

// Bit offsets (at or after HeaderBits) where the 48-bit mark starts. For a
// start at bit 8k + s, byte k + 1 holds mark bits 8 - s to 15 - s: one byte
// value per shift, found with memchr and then checked in full. The eight
// shifts are independent scans: a long stream has them done at once.
std::vector<std::uint64_t> FindMarks(const std::uint8_t* d, std::size_t length,
                                     std::uint64_t mark) {
  std::vector<std::uint64_t> perShift[8];
  auto scan = [&](std::size_t s) {
    std::vector<std::uint64_t>& found = perShift[s];
    const auto probe = static_cast<std::uint8_t>(mark >> (32 + s));
    const std::uint8_t* p = d + 1;
    const std::uint8_t* end = d + length;
    while (p < end) {
      p = static_cast<const std::uint8_t*>(
          std::memchr(p, probe, static_cast<std::size_t>(end - p)));
      if (!p) break;
      const std::uint64_t bit = std::uint64_t(p - d - 1) * 8 + static_cast<std::uint64_t>(s);
      if (bit >= HeaderBits && bit + 48 <= std::uint64_t{length} * 8 &&
          Bits(d, length, bit, 48) == mark)
        found.push_back(bit);
      ++p;
    }
  };
  if (length >= ScanInParallelFrom) {
    ParallelFor(8, scan);
  } else {
    for (std::size_t s = 0; s < 8; ++s) scan(s);
  }
  std::vector<std::uint64_t> found;
  for (const auto& f : perShift) found.insert(found.end(), f.begin(), f.end());
  std::sort(found.begin(), found.end());
  return found;
}

bool HasHeader(const std::uint8_t* d, std::size_t length) {
  return length >= 4 && d[0] == 'B' && d[1] == 'Z' && d[2] == 'h' && d[3] >= '1' && d[3] <= '9';
}

// The end mark that closes the input exactly (followed by the CRC and 0 to 7
// padding bits), or 0.
std::uint64_t ClosingEnd(const std::uint8_t* d, std::size_t length) {
  const std::uint64_t total = std::uint64_t{length} * 8;
  for (std::uint64_t pad = 0; pad < 8; ++pad) {
    if (total < HeaderBits + 80 + pad) break;
    const std::uint64_t at = total - pad - 80;
    if (Bits(d, length, at, 48) == EndMark) return at;
  }
  return 0;
}

}  // namespace

std::uint32_t CombineBz2Crcs(const std::vector<std::uint32_t>& crcs) {
  std::uint32_t combined = 0;
  for (std::uint32_t c : crcs) combined = ((combined << 1) | (combined >> 31)) ^ c;
  return combined;
}

std::optional<TBz2Layout> FindBz2Blocks(const std::uint8_t* input, std::size_t length) {
  if (!HasHeader(input, length)) return std::nullopt;
  const std::uint64_t end = ClosingEnd(input, length);
  if (end == 0) return std::nullopt;
  TBz2Layout layout;
  layout.Level = static_cast<char>(input[3]);
  for (std::uint64_t bit : FindMarks(input, length, BlockMark))
    if (bit + 80 <= end) layout.Blocks.push_back(bit);
  if (layout.Blocks.empty() || layout.Blocks.front() != HeaderBits) return std::nullopt;
  // A block holds at least its mark, CRC and a few header bits.
  for (std::size_t i = 1; i < layout.Blocks.size(); ++i)
    if (layout.Blocks[i] - layout.Blocks[i - 1] < 80) return std::nullopt;
  layout.End = end;
  for (std::uint64_t bit : layout.Blocks)
    layout.BlockCrcs.push_back(static_cast<std::uint32_t>(Bits(input, length, bit + 48, 32)));
  layout.CombinedCrc = static_cast<std::uint32_t>(Bits(input, length, end + 48, 32));
  return layout;
}

std::vector<std::uint8_t> Bz2BlockAsStream(const std::uint8_t* input, const TBz2Layout& layout,
                                           std::size_t block) {
  const std::uint64_t from = layout.Blocks[block];
  const std::uint64_t to = block + 1 < layout.Blocks.size() ? layout.Blocks[block + 1] : layout.End;
  const std::size_t length = static_cast<std::size_t>((layout.End + 80 + 7) / 8);
  TBitWriter out;
  out.Reserve(static_cast<std::size_t>((to - from) / 8 + 20));
  for (char c : {'B', 'Z', 'h', layout.Level}) out.Put(static_cast<std::uint8_t>(c), 8);
  out.Copy(input, length, from, to);
  out.Put48(EndMark);
  out.Put(layout.BlockCrcs[block], 32);
  return out.Finish();
}

std::vector<std::uint8_t> JoinBz2Streams(const std::vector<std::vector<std::uint8_t>>& pieces) {
  if (pieces.empty()) throw std::invalid_argument("no streams to join");
  TBitWriter out;
  std::size_t total = 0;
  for (const auto& p : pieces) total += p.size();
  out.Reserve(total);
  std::vector<std::uint32_t> crcs;
  char level = 0;
  for (const auto& p : pieces) {
    const std::optional<TBz2Layout> layout = FindBz2Blocks(p.data(), p.size());
    // A one-block stream: its only real block starts after the header, and
    // its combined CRC is that block's CRC.
    if (!layout || layout->CombinedCrc != layout->BlockCrcs.front() ||
        (level && layout->Level != level))
      throw std::invalid_argument("a piece is not a one-block bzip2 stream");
    if (!level) {
      level = layout->Level;
      for (char c : {'B', 'Z', 'h', level}) out.Put(static_cast<std::uint8_t>(c), 8);
    }
    out.Copy(p.data(), p.size(), HeaderBits, layout->End);
    crcs.push_back(layout->BlockCrcs.front());
  }
  out.Put48(EndMark);
  out.Put(CombineBz2Crcs(crcs), 32);
  return out.Finish();
}
