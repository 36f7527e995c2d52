// The PNG writer: signature, IHDR, one IDAT, IEND. Every row is filtered
// with Sub (pages are flat paper and text, which Sub suits and which costs
// one subtraction a byte), and the filtered rows are compressed in strips on
// the machine's cores: each strip is a raw deflate stream of its own, ended
// with a sync flush (the last with the final block), so that the strips
// joined make one zlib stream. The strips do not depend on the number of
// threads, so the same pixels always give the same file.
#include "app/drive/png_write.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/parallel.h"

namespace {

constexpr int StripRows = 16;
// A strip buffer larger than this is not kept for the next picture.
constexpr std::size_t KeptRowBytes = std::size_t{4} << 20;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// A chunk: length, type, data, CRC of type and data.
void PutChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
              std::size_t length) {
  PutU32(out, static_cast<std::uint32_t>(length));
  const std::size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (length) out.insert(out.end(), data, data + length);
  const uLong crc = crc32(0, out.data() + at, static_cast<uInt>(length + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// Rows first..last-1 filtered: a filter byte (1, Sub) then each byte less the
// byte one pixel to its left.
void FilterRows(const std::uint32_t* pixels, int width, int first, int last, unsigned char* out) {
  const std::size_t w = static_cast<std::size_t>(width);
  for (int y = first; y < last; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * w;
    *out++ = 1;
    std::uint32_t left = 0;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
      out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
      out[2] = static_cast<unsigned char>(p - left);
      out += 3;
      left = p;
    }
  }
}

// One deflate state per thread, reset for every strip: a state is some
// 270 KB, which made fresh for each 16-row strip cost more in page faults
// and unmapping than the strip's deflating. A reset state deflates exactly
// as a new one, so the file does not depend on which thread made a strip.
class TStripDeflater {
 public:
  TStripDeflater() { Ready = deflateInit2(&Z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~TStripDeflater() {
    if (Ready) deflateEnd(&Z);
  }
  TStripDeflater(const TStripDeflater&) = delete;
  TStripDeflater& operator=(const TStripDeflater&) = delete;

  // One strip as raw deflate; false when zlib fails.
  bool Strip(const unsigned char* data, std::size_t length, bool last,
             std::vector<unsigned char>& out) {
    if (!Ready || deflateReset(&Z) != Z_OK) return false;
    out.resize(deflateBound(&Z, static_cast<uLong>(length)) + 16);
    Z.next_in = const_cast<unsigned char*>(data);
    Z.avail_in = static_cast<uInt>(length);
    Z.next_out = out.data();
    Z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&Z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : rc == Z_OK && Z.avail_in == 0;
    out.resize(out.size() - Z.avail_out);
    return ok;
  }

 private:
  z_stream Z{};
  bool Ready = false;
};

// The calling thread's deflater and filtered-rows buffer, kept between strips.
struct TStripScratch {
  TStripDeflater Deflater;
  std::vector<unsigned char> Rows;
};

TStripScratch& StripScratch() {
  thread_local TStripScratch scratch;
  return scratch;
}

}  // namespace

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  return WritePngFile(path, EncodePng(pixels, width, height));
}

std::vector<unsigned char> EncodePng(const std::uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24)) return {};
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * 3;
  const std::size_t strips = (static_cast<std::size_t>(height) + StripRows - 1) / StripRows;
  std::vector<std::vector<unsigned char>> packed(strips);
  std::vector<char> good(strips, 0);
  std::vector<uLong> sums(strips, 0);
  std::vector<std::size_t> lengths(strips, 0);
  ParallelFor(strips, [&](std::size_t s) {
    const int first = static_cast<int>(s) * StripRows;
    const int last = std::min(height, first + StripRows);
    // Each strip's rows filtered into its thread's buffer: no block of the
    // whole picture to make (and zero) before the strips can start.
    const std::size_t length = rowBytes * static_cast<std::size_t>(last - first);
    lengths[s] = length;
    TStripScratch& scratch = StripScratch();
    std::vector<unsigned char>& rows = scratch.Rows;
    if (rows.size() < length) rows.resize(length);
    FilterRows(pixels, width, first, last, rows.data());
    good[s] = scratch.Deflater.Strip(rows.data(), length, s + 1 == strips, packed[s]);
    sums[s] = adler32_z(adler32(0, nullptr, 0), rows.data(), length);
    if (rows.size() > KeptRowBytes) std::vector<unsigned char>().swap(rows);  // a rare huge picture
  });
  for (char g : good)
    if (!g) return {};

  std::vector<unsigned char> idat = {0x78, 0x01};  // zlib: deflate, 32 KiB window, fastest
  std::size_t packedBytes = 0;
  for (const auto& p : packed) packedBytes += p.size();
  idat.reserve(idat.size() + packedBytes + 4);
  // The stream's checksum is the strips' checksums combined, in order.
  uLong sum = adler32(0, nullptr, 0);
  for (std::size_t s = 0; s < strips; ++s) {
    idat.insert(idat.end(), packed[s].begin(), packed[s].end());
    sum = adler32_combine(sum, sums[s], static_cast<z_off_t>(lengths[s]));
  }
  PutU32(idat, static_cast<std::uint32_t>(sum));

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header.data(), header.size());
  PutChunk(file, "IDAT", idat.data(), idat.size());
  PutChunk(file, "IEND", nullptr, 0);
  return file;
}

bool WritePngFile(const std::string& path, const std::vector<unsigned char>& file) {
  if (file.empty()) return false;
  bool ok = false;
  {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) return false;
    ok = std::fwrite(file.data(), 1, file.size(), out.get()) == file.size();
    if (std::fflush(out.get()) != 0) ok = false;
  }
  if (!ok) std::remove(path.c_str());
  return ok;
}
