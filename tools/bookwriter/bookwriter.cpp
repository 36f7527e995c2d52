// The container writer: encoders for each record and the whole container.
#include "tools/bookwriter/bookwriter.h"

#include <bzlib.h>

#include "base/bz2_blocks.h"
#include "base/bz2_memory.h"
#include "base/parallel.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

// ---- Little-endian appends ---------------------------------------------------

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

// Low byte first: 0x1234 is stored as 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Shifting makes the result the same on machines of either byte order: 0x11223344 is stored as
  // 44 33 22 11.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
void PutI32(std::vector<uint8_t>& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }

// The length counts bytes and no terminator follows: "ab" is stored as 02 00 00 00 61 62.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Adds the bytes as unsigned values, so letters from 0x80 up count as positive: "AB" gives 65 + 66
// = 131.
int32_t NameSumOf(const std::string& name) {
  int32_t sum = 0;
  for (unsigned char c : name) sum += c;
  return sum;
}

// Puts n pixel words at out as little-endian u32s: one row at a time.
void StoreWords(uint8_t* out, const uint32_t* words, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    // The test avoids handing memcpy the null pointer that an empty vector may return.
    if (n > 0) std::memcpy(out, words, n * 4);
  } else {
    for (size_t i = 0; i < n; ++i, out += 4)
      for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(words[i] >> (8 * b));
  }
}

}  // namespace

// ---- Compression ---------------------------------------------------------------

namespace {
int DefaultBlockSize = 9;
}  // namespace

// Sets a plain variable that compression on worker threads reads without a lock, so call it before
// any writing starts.
void SetDefaultBlockSize(int blockSize) { DefaultBlockSize = blockSize; }

// Makes one complete bzip2 stream in a single call, into a buffer sized for the worst case. A
// block size of 0 selects the default.
std::vector<uint8_t> CompressBuffer(const uint8_t* data, size_t length, int blockSize) {
  if (blockSize == 0) blockSize = DefaultBlockSize;
  // The compressor's work arrays (about 1 MB per block size step, whatever
  // the input), kept for the thread's next stream.
  thread_local TBz2Memory<6> blocks(0);
  // The library's own bound: input plus 1% plus 600 bytes.
  std::vector<uint8_t> out(length + length / 100 + 601);
  bz_stream s{};
  // The allocator and its opaque pointer must be set before the init call, which already allocates
  // through them.
  s.bzalloc = &TBz2Memory<6>::Alloc;
  s.bzfree = &TBz2Memory<6>::Free;
  s.opaque = &blocks;
  int rc = BZ2_bzCompressInit(&s, blockSize, 0, 0);
  if (rc != BZ_OK) throw std::runtime_error("bzip2 compression failed, code " + std::to_string(rc));
  char empty = 0;  // the library refuses a null source even for 0 bytes
  s.next_in = length == 0 ? &empty : const_cast<char*>(reinterpret_cast<const char*>(data));
  s.avail_in = static_cast<unsigned int>(length);
  s.next_out = reinterpret_cast<char*>(out.data());
  // For 1000 input bytes the buffer holds 1000 + 10 + 601 = 1611 bytes, so the stream can be
  // finished without a loop that grows it.
  s.avail_out = static_cast<unsigned int>(out.size());
  rc = BZ2_bzCompress(&s, BZ_FINISH);
  // avail_out now counts the unused bytes at the end, which are cut off here.
  out.resize(out.size() - s.avail_out);
  // Comes before the result is judged, so the compressor's memory is given back even when the next
  // step throws. Any code other than stream end, including one for a full output buffer, counts as
  // failure.
  BZ2_bzCompressEnd(&s);
  if (rc != BZ_STREAM_END)
    throw std::runtime_error("bzip2 compression failed, code " + std::to_string(rc));
  return out;
}

std::vector<uint8_t> CompressBuffer(const std::vector<uint8_t>& data, int blockSize) {
  return CompressBuffer(data.data(), data.size(), blockSize);
}

namespace {

// CompressStream with split pieces of at most pieceLimit input bytes (0: a
// whole block each).
std::vector<uint8_t> CompressPieces(const uint8_t* data, size_t length, const StreamOptions& o,
                                    size_t pieceLimit) {
  const int level = o.Level > 0 ? o.Level : DefaultBlockSize;
  const size_t piece =
      pieceLimit ? std::min(pieceLimit, Bz2OneBlockInput(level)) : Bz2OneBlockInput(level);
  if (!o.Split || length <= piece) return CompressBuffer(data, length, level);
  std::vector<std::vector<uint8_t>> pieces((length + piece - 1) / piece);
  ParallelFor(pieces.size(), [&](size_t i) {
    const size_t from = i * piece;
    pieces[i] = CompressBuffer(data + from, std::min(piece, length - from), level);
  });
  return JoinBz2Streams(pieces);
}

}  // namespace

std::vector<uint8_t> CompressStream(const uint8_t* data, size_t length, const StreamOptions& o) {
  return CompressPieces(data, length, o, 0);
}

// ---- Records -----------------------------------------------------------------

std::vector<uint8_t> EncodeImageRecord(const ImageSpec& image, const StreamOptions& o) {
  // Stored rows are bottom-up: the given top row goes last.
  const size_t w = image.Width > 0 ? static_cast<size_t>(image.Width) : 0;
  // A negative size counts as 0 here, so it cannot turn into a huge unsigned number in the product
  // below.
  const size_t h = image.Height > 0 ? static_cast<size_t>(image.Height) : 0;
  const size_t count = image.Pixels.size();
  std::vector<uint8_t> pixels(count * 4);
  if (w > 0 && w * h == count) {
    // In a picture 2 wide and 3 high, stored row 0 is read from pixel (3 - 1 - 0) * 2 = 4, the
    // start of the given bottom row.
    for (size_t row = 0; row < h; ++row)
      StoreWords(pixels.data() + row * w * 4, image.Pixels.data() + (h - 1 - row) * w, w);
  } else {
    // When the sizes do not match the pixel count there are no whole rows to turn over, so the
    // words keep their order. The stated sizes are still written unchanged.
    StoreWords(pixels.data(), image.Pixels.data(), count);
  }
  std::vector<uint8_t> packed = CompressStream(pixels.data(), pixels.size(), o);
  std::vector<uint8_t> out;
  // The fixed part is 4 + 1 + 4 + 4 + 4 = 17 bytes: ascent, overhang, packed size, width and
  // height.
  out.reserve(17 + packed.size());
  PutI32(out, image.Ascent);
  PutU8(out, image.Overhang);
  PutU32(out, static_cast<uint32_t>(packed.size()));
  PutI32(out, image.Width);
  PutI32(out, image.Height);
  Append(out, packed);
  return out;
}

std::vector<uint8_t> EncodeImages(const std::vector<ImageSpec>& images, const StreamOptions& o) {
  std::vector<std::vector<uint8_t>> records(images.size());
  ParallelFor(images.size(), [&](size_t i) {
    const ImageSpec& image = images[i];
    const bool made =
        image.Encoded.valid() && image.EncodedLevel == o.Level && image.EncodedSplit == o.Split;
    records[i] = made ? image.Encoded.get() : EncodeImageRecord(image, o);
  });
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(images.size()));
  for (const auto& r : records) Append(out, r);
  return out;
}

std::vector<uint8_t> EncodeAnchors(const std::vector<AnchorSpec>& anchors) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(anchors.size()));
  for (const AnchorSpec& a : anchors) {
    PutText(out, a.Name);
    PutI32(out, a.Page);
  }
  return out;
}

std::vector<uint8_t> EncodePagePayload(const PageSpec& page) {
  if (page.RawPayload) return *page.RawPayload;
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(page.Lines.size()));
  for (const LineSpec& line : page.Lines) {
    for (int32_t v :
         {line.Width, line.Height, line.Ascent, line.Descent, line.LeftIndent, line.RightIndent})
      PutI32(out, v);
    PutU8(out, line.Align);
    PutU32(out, static_cast<uint32_t>(line.Items.size()));
    for (const ItemSpec& item : line.Items) {
      PutU16(out, item.Code);
      PutU16(out, item.Style);
    }
  }
  return out;
}

// NameSum is written as it stands and not computed from FontName, so code that changes the name
// must update the sum as well. Without its two texts a record is 22 bytes long.
std::vector<uint8_t> EncodeStyleRecord(const StyleSpec& s) {
  std::vector<uint8_t> out;
  PutText(out, s.FontName);
  PutU8(out, s.Flags);
  PutI32(out, s.Size);
  PutU32(out, s.Color);
  PutI32(out, s.NameSum);
  PutU8(out, s.Kind);
  PutText(out, s.Link);
  return out;
}

std::vector<uint8_t> EncodeStyles(const std::vector<StyleSpec>& styles) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(styles.size()));
  for (const StyleSpec& s : styles) Append(out, EncodeStyleRecord(s));
  return out;
}

std::vector<uint8_t> MakeChunk(const std::vector<uint8_t>& payload, const StreamOptions& o,
                               size_t piece) {
  // The prefix written below is the packed size, so the payload has to be compressed first. A
  // piece of 0 leaves the split at whole blocks.
  std::vector<uint8_t> packed = CompressPieces(payload.data(), payload.size(), o, piece);
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(packed.size()));
  Append(out, packed);
  return out;
}

// The size covers the chunk with its own 4-byte prefix: 100 packed bytes make a chunk of 104 and a
// record of 1 + 4 + 104 = 109.
std::vector<uint8_t> MakePageRecord(const std::vector<uint8_t>& chunk) {
  std::vector<uint8_t> out;
  PutU8(out, 0);
  PutU32(out, static_cast<uint32_t>(chunk.size()));
  Append(out, chunk);
  return out;
}

// ---- The container -------------------------------------------------------------

std::vector<uint8_t> WriteBook(const BookSpec& book, BookOffsets* offsets,
                               const StreamOptions& streams) {
  // Each section offset is the length of out just before that section is appended, and so counts
  // from the start of the container.
  BookOffsets where;
  std::vector<uint8_t> out = EncodeHeader(book.Header);
  where.Images = out.size();
  // Pixels are compressed twice: once in each picture's record, then again as part of this chunk.
  // Of the chunks written here, only this one uses ChunkPiece.
  Append(out, MakeChunk(EncodeImages(book.Images, streams), streams, streams.ChunkPiece));
  where.Anchors = out.size();
  Append(out, MakeChunk(EncodeAnchors(book.Anchors), streams));

  // Every index entry's record, the closing entry's last.
  std::vector<std::vector<uint8_t>> records(book.Pages.size() + 1);
  // The records are finished before the index is written, because each offset depends on the sizes
  // of the records before it.
  ParallelFor(records.size(), [&](size_t i) {
    const PageSpec& page = i < book.Pages.size() ? book.Pages[i] : book.Closing;
    records[i] = MakePageRecord(MakeChunk(EncodePagePayload(page), streams));
  });

  where.PageIndex = out.size();
  // The first record follows the count and one 4-byte offset per record: with the index at 5000
  // and 3 records it starts at 5000 + 4 + 12 = 5016.
  size_t next = out.size() + 4 + 4 * records.size();
  PutU32(out, static_cast<uint32_t>(records.size()));
  for (const auto& r : records) {
    where.Records.push_back(next);
    PutU32(out, static_cast<uint32_t>(next));
    next += r.size();
  }
  // Must keep the order of the loop above, with nothing appended in between, or the offsets just
  // written would point to the wrong places.
  for (const auto& r : records) Append(out, r);

  where.Styles = out.size();
  Append(out, MakeChunk(EncodeStyles(book.Styles), streams));
  where.End = out.size();
  // The trailer goes in as raw bytes, without a size or compression, and End marks where it
  // starts.
  Append(out, book.Trailer);
  if (offsets) *offsets = std::move(where);
  return out;
}

// ---- Builders --------------------------------------------------------------------

ImageSpec ImageSpec::Solid(int32_t width, int32_t height, uint32_t color, int32_t ascent,
                           uint8_t overhang) {
  ImageSpec image;
  image.Width = width;
  image.Height = height;
  image.Ascent = ascent < 0 ? height : ascent;
  image.Overhang = overhang;
  image.Pixels.assign(
      static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), color);
  return image;
}

StyleSpec StyleSpec::Preset(int index) {
  static const uint8_t kinds[5] = {0, 2, 4, 0, 0};
  StyleSpec s;
  // An index outside 0 to 4 gets kind 0 and does not read past the table.
  s.Kind = index >= 0 && index < 5 ? kinds[index] : 0;
  return s;
}

StyleSpec StyleSpec::TextStyle(const std::string& face, int32_t points, uint8_t flags,
                               uint32_t color, uint8_t kind) {
  StyleSpec s;
  s.FontName = face;
  s.Size = points;
  s.Flags = flags;
  s.Color = color;
  // Computed from the same name, so the two fields agree as EncodeStyleRecord needs.
  s.NameSum = NameSumOf(face);
  s.Kind = kind;
  return s;
}

StyleSpec StyleSpec::LinkedPicture(const std::string& link, uint8_t kind) {
  StyleSpec s;
  s.Kind = kind;
  s.Link = link;
  return s;
}

std::vector<StyleSpec> PresetStyles() {
  std::vector<StyleSpec> styles;
  for (int i = 0; i < 5; ++i) styles.push_back(StyleSpec::Preset(i));
  return styles;
}

LineSpec MakeLine(std::vector<ItemSpec> items, uint8_t align) {
  LineSpec line;
  line.Items = std::move(items);
  line.Align = align;
  return line;
}

LineSpec BlankLine() { return LineSpec{}; }

LineSpec ImageLine(const BookSpec& book, const std::vector<uint16_t>& images, uint16_t style,
                   uint8_t align) {
  LineSpec line = MakeLine({}, align);
  // Clears both values first so that the maxima below come from the pictures alone; with no
  // pictures the line's height is 0.
  line.Ascent = 0;
  line.Descent = 0;
  for (uint16_t n : images) {
    line.Items.push_back({n, style});
    // A number without a picture still gets its item in the line but adds nothing to the
    // measurements.
    if (n >= book.Images.size()) continue;
    const ImageSpec& image = book.Images[n];
    line.Width += image.Width;
    line.Ascent = std::max(line.Ascent, image.Ascent);
    // Ascent and descent are maximized separately, since pictures share a baseline. Sizes 6x9 with
    // ascent 9 and 20x12 with ascent 10 add 26 to the width and give ascent 10, descent 2 and
    // height 12.
    line.Descent = std::max(line.Descent, image.Height - image.Ascent);
  }
  line.Height = line.Ascent + line.Descent;
  return line;
}

BookSpec MakeSmallBook(int pageCount) {
  BookSpec book;
  // Digits 0-9: distinct colours so a test can tell which one was drawn.
  for (uint32_t d = 0; d < 10; ++d)
    book.Images.push_back(ImageSpec::Solid(6, 9, 0x00100000u * (d + 1), 9));
  ImageSpec word = ImageSpec::Solid(20, 12, 0x00FFFFFF, 10);
  for (int x = 2; x < 18; ++x)
    word.Pixels[static_cast<size_t>(6 * 20 + x)] = 0x00000000;  // a stroke
  book.Images.push_back(word);

  book.Styles.push_back(StyleSpec::TextStyle("Arial", 12));  // 5
  book.Styles.push_back(StyleSpec::LinkedPicture("#ch2"));   // 6
  book.Anchors = {{"ch1", 1}, {"ch2", 2}};

  for (int p = 0; p < pageCount; ++p) {
    PageSpec page;
    LineSpec first = ImageLine(book, {10}, 2);
    first.Items.push_back({32, 5});
    page.Lines.push_back(first);
    page.Lines.push_back(BlankLine());
    page.Lines.push_back(ImageLine(book, {static_cast<uint16_t>(p % 10), 10}, 6));
    book.Pages.push_back(page);
  }
  return book;
}
