// TXif: stored pictures, single pixels, outlines and mirroring.
#include "gfx/image_surface.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/book_error.h"
#include "base/chunks.h"
#include "gfx/pixel_loops.h"
#include "gfx/underlay.h"

namespace {
// How far a stored picture's pixel block may run past its declared size.
constexpr std::size_t PictureSlackBytes = 64 * 1024;
}  // namespace

TXif::TStoredPicture TXif::ReadStoredHeader(TFile& stream) {
  // Lengths are judged against what is left of the stream, not against the
  // stream's sticky short-read flag, which an earlier record may have set.
  TStoredPicture p;
  p.Start = stream.Position();
  const auto where = [&] { return " (picture at stream offset " + std::to_string(p.Start) + ")"; };
  if (std::int64_t{stream.Size()} - p.Start < 12)
    throw BookError("picture header ends early" + where());
  p.PackedLength = ReadU32(stream);
  p.Width = ReadI32(stream);
  p.Height = ReadI32(stream);
  if (p.Width < 0 || p.Height < 0 || p.Width > MaxPictureSide || p.Height > MaxPictureSide ||
      std::int64_t{p.Width} * p.Height > MaxPicturePixels)
    throw BookError("picture size " + std::to_string(p.Width) + " x " + std::to_string(p.Height) +
                    " is out of range" + where());
  const std::int64_t left = std::int64_t{stream.Size()} - stream.Position();
  if (p.PackedLength > static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0)))
    throw BookError("picture data of " + std::to_string(p.PackedLength) +
                    " bytes runs past the end of its stream" + where());
  return p;
}

std::size_t TXif::DecodeStored(const TStoredPicture& p, const std::uint8_t* packed,
                               const TPixelPlace& place) {
  // The block should be exactly width x height x 4 bytes. A little more is
  // tolerated (and cut off below), but a tiny picture must not be allowed to
  // inflate to the general chunk limit: thousands of those would stall the
  // load for minutes.
  const std::size_t expected = static_cast<std::size_t>(p.Width) * p.Height * 4;
  if (Width == 0 && Height == 0) return DecodeStoredInPlace(p, packed, expected, place);
  // Decompress before resizing, so that a damaged picture leaves the view
  // as it was.
  std::vector<std::uint8_t> pixels;
  try {
    pixels = DecompressBuffer(packed, p.PackedLength, expected, expected + PictureSlackBytes);
  } catch (const BookError& e) {
    throw BookError(std::string(e.what()) + " (picture at stream offset " +
                    std::to_string(p.Start) + ")");
  }
  SetSize(p.Width, p.Height, HasDevice());
  NoteWritten(0, 0, Width, Height);
  const std::size_t bytes = static_cast<std::size_t>(Width) * Height * 4;
  const std::size_t n = std::min(bytes, pixels.size());
  if (n) std::memcpy(Bits, pixels.data(), n);
  if (n < bytes) std::memset(Bits + n, 0, bytes - n);
  return pixels.size();
}

// An empty view (a book's picture being loaded) takes its size first and
// the pixels straight into its block; a damaged picture leaves it empty
// again, as it was.
std::size_t TXif::DecodeStoredInPlace(const TStoredPicture& p, const std::uint8_t* packed,
                                      std::size_t expected, const TPixelPlace& place) {
  const bool device = HasDevice();
  if (place.At && !device)
    SetSizeShared(p.Width, p.Height, place.Store, place.At);
  else
    SetSize(p.Width, p.Height, device);
  std::size_t produced = 0;
  try {
    produced = DecompressInto(packed, p.PackedLength, Bits, expected, expected + PictureSlackBytes);
  } catch (const BookError& e) {
    SetSize(0, 0, device);
    throw BookError(std::string(e.what()) + " (picture at stream offset " +
                    std::to_string(p.Start) + ")");
  }
  NoteWritten(0, 0, Width, Height);
  if (produced < expected) std::memset(Bits + produced, 0, expected - produced);
  return produced;
}

std::size_t TXif::LoadFromStream(TFile& stream) {
  const TStoredPicture p = ReadStoredHeader(stream);
  std::vector<std::uint8_t> packed(p.PackedLength);
  if (stream.Read(packed.data(), static_cast<std::int32_t>(p.PackedLength)) !=
      static_cast<std::int32_t>(p.PackedLength))
    throw BookError("picture data ends early (picture at stream offset " + std::to_string(p.Start) +
                    ")");
  return DecodeStored(p, packed.data());
}

void TXif::LoadPixels(const std::uint8_t* packed, std::size_t length) {
  const std::vector<std::uint8_t> pixels = DecompressBuffer(packed, length, 0);
  if (Underlay) Underlay->Overwritten({0, 0, Width, Height});
  const std::size_t bytes = static_cast<std::size_t>(Width) * Height * 4;
  const std::size_t n = std::min(bytes, pixels.size());
  if (n) std::memcpy(Bits, pixels.data(), n);
  if (n < bytes) std::memset(Bits + n, 0, bytes - n);
}

std::uint32_t TXif::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  if (Underlay && Underlay->Due(x, y)) return *Underlay->Under(x, y);
  return *PixelAddress(x, y);
}

void TXif::PutPixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return;
  *PixelAddress(x, y) = value;
  NoteOverwritten(x, y, x + 1, y + 1);
}

void TXif::FrameRect(int x1, int y1, int x2, int y2, std::uint32_t value) {
  // The pixels PutPixel would set, a column or a row at a time.
  auto column = [&](int x) {
    if (x < 0 || x >= Width) return;
    const int top = std::max(y1, 0), bottom = std::min(y2, Height - 1);
    if (bottom >= top) {
      // Rows are kept bottom-up: the pixel below is one stride back.
      std::uint32_t* p = PixelAddress(x, top);
      const std::ptrdiff_t step = Stride / 4;
      for (int y = top; y <= bottom; ++y, p -= step) *p = value;
    }
    NoteOverwritten(x, top, x + 1, bottom + 1);
  };
  auto row = [&](int y) {
    if (y < 0 || y >= Height) return;
    const int left = std::max(x1, 0), right = std::min(x2, Width - 1);
    if (right >= left) FillPixels(value, PixelAddress(left, y), right - left + 1);
    NoteOverwritten(left, y, right + 1, y + 1);
  };
  column(x1);
  column(x2);
  row(y1);
  row(y2);
}

void TXif::Mirror() {
  Settle();
  NoteWritten(0, 0, Width, Height);
  for (int y = 0; y < Height; ++y) MirrorRow(PixelAddress(0, y), Width);
}
