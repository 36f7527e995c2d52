// The book loader. Every read is checked against the bytes that exist before
// anything is allocated: the source's size for the framing, the decompressed
// chunk's size for the records inside it.
#include "book/loader.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "base/streams.h"
#include "layout/anchors.h"
#include "book/book_model.h"
#include "book/book_source.h"
#include "book/picture_jobs.h"
#include "base/chunks.h"
#include "gfx/book_images.h"
#include "styles/styles.h"
#include "layout/page_model.h"

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw BookError(where + ": " + what);
}

std::string AtOffset(const char* part, int64_t offset) {
  return std::string(part) + " at offset " + std::to_string(offset);
}

// A bounded little-endian cursor over decompressed bytes.
class TCursor {
 public:
  TCursor(const std::vector<uint8_t>& data, size_t pos = 0) : Data(data), Pos(pos) {}

  size_t Left() const { return Pos < Data.size() ? Data.size() - Pos : 0; }
  size_t At() const { return Pos; }
  bool Skip(uint64_t n) {
    if (n > Left()) return false;
    Pos += static_cast<size_t>(n);
    return true;
  }
  bool U8(uint8_t& v) {
    if (Left() < 1) return false;
    v = Data[Pos++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = static_cast<uint32_t>(Data[Pos]) | static_cast<uint32_t>(Data[Pos + 1]) << 8 |
        static_cast<uint32_t>(Data[Pos + 2]) << 16 | static_cast<uint32_t>(Data[Pos + 3]) << 24;
    Pos += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }

 private:
  const std::vector<uint8_t>& Data;
  size_t Pos;
};

// Size of a source stream; a TPtrFile made over 0 bytes reports -1.
int64_t SizeOf(TFile& source) { return std::max<int64_t>(source.Size(), 0); }

// Reads exactly n bytes at the source's position (the caller has checked
// that they exist).
bool ReadExactly(TFile& source, void* target, int64_t n) {
  return n == 0 || source.Read(target, static_cast<int32_t>(n)) == n;
}

bool ReadU32At(TFile& source, uint32_t& v) {
  uint8_t b[4];
  if (!ReadExactly(source, b, 4)) return false;
  v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
      static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

// walk, then kept, whether walk throws or not: a chunk goes to the checker's
// keeping with good records or bad.
template <typename TWalk, typename TKept>
void WalkThenKeep(TWalk&& walk, TKept&& kept) {
  try {
    walk();
  } catch (...) {
    kept();
    throw;
  }
  kept();
}

// Decompresses the compressed chunk (u32 n, n bytes of bzip2) at the
// source's position, which must leave at least end - position bytes; the
// source then stands right after the chunk. A stream over a memory block
// (the bound book) is decompressed in place, without copying it first.
// keep (may be null) receives the stream's verdict when it does not
// decompress (page: it is a page payload's).
std::vector<uint8_t> ReadCompressed(TFile& source, int64_t end, const std::string& where,
                                    size_t limit, TLoadedChunks* keep = nullptr,
                                    bool page = false) {
  const int64_t at = source.Position();
  if (at < 0 || at + 4 > end)
    Fail(where,
         "the chunk's length runs past the end of the book (" + std::to_string(end) + " bytes)");
  uint32_t n = 0;
  if (!ReadU32At(source, n)) Fail(where, "the chunk's length cannot be read");
  if (n == 0) Fail(where, "the chunk is empty (length 0)");
  if (at + 4 + int64_t{n} > end)
    Fail(where, "length " + std::to_string(n) + " runs past the end of the book (" +
                    std::to_string(end) + " bytes)");
  const size_t guess = std::min<size_t>(size_t{n} * 10, limit);
  try {
    // In place only within the block as created: Size(), which end comes
    // from, may have been raised past it by SetSize.
    if (auto* block = dynamic_cast<TPtrFile*>(&source); block && block->Block) {
      if (at + 4 + int64_t{n} > block->BlockBytes())
        Fail(where, "length " + std::to_string(n) + " runs past the end of the book's block (" +
                        std::to_string(block->BlockBytes()) + " bytes)");
      const uint8_t* input = block->Block + at + 4;
      source.Seek(static_cast<int32_t>(at + 4 + n));
      return DecompressBuffer(input, n, guess, limit);
    }
    std::vector<uint8_t> packed(n);
    if (!ReadExactly(source, packed.data(), n)) Fail(where, "the chunk's data cannot be read");
    return DecompressBuffer(packed.data(), n, guess, limit);
  } catch (const BookError& e) {
    if (std::string(e.what()).rfind(where, 0) == 0) throw;
    if (keep) keep->KeepFailure(at, end, limit, e.what(), page);
    Fail(where, e.what());
  }
}

// ---- Images ------------------------------------------------------------------

// The images chunk: u32 count, count image records (i32 ascent, u8 overhang,
// u32 packed length, i32 width, i32 height, packed bytes). The records are
// walked in order with every check; their pixel streams are then decoded on
// the machine's cores, all at once, or, when later is given and the walk
// found nothing wrong, left to the caller: images then holds every item,
// still empty, and later the chunk's bytes and one job per picture.
void ReadImages(TMemFile& chunk, const std::string& chunkWhere, const TLoadLimits& limits,
                TPictureJobs* later, TBookImages& images) {
  TCursor cur(chunk.Data);
  uint32_t count = 0;
  if (!cur.U32(count)) Fail(chunkWhere, "the picture count is missing");
  constexpr uint32_t minRecord = 17;
  if (count > limits.MaxPictures)
    Fail(chunkWhere, std::to_string(count) + " pictures, more than the " +
                         std::to_string(limits.MaxPictures) + " a book may hold");
  if (count > cur.Left() / minRecord)
    Fail(chunkWhere, std::to_string(count) + " pictures cannot fit in its " +
                         std::to_string(chunk.Data.size()) + " bytes");
  std::vector<std::unique_ptr<TImageItem>> items;
  TPictureJobs own;
  TPictureJobs& jobs = later ? *later : own;
  jobs.Jobs.clear();
  items.reserve(count);
  jobs.Jobs.reserve(count);
  std::optional<BookError> walkFailure;
  uint64_t allPixels = 0;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      const size_t start = cur.At();
      // Named only when something is wrong: a book holds thousands.
      const auto where = [&] {
        return "picture " + std::to_string(i) + " (byte " + std::to_string(start) +
               " of the images chunk)";
      };
      int32_t ascent = 0, width = 0, height = 0;
      uint8_t overhang = 0;
      uint32_t packed = 0;
      if (!cur.I32(ascent) || !cur.U8(overhang) || !cur.U32(packed) || !cur.I32(width) ||
          !cur.I32(height))
        Fail(where(), "the record runs past the end of the chunk");
      if (width < 0 || height < 0)
        Fail(where(),
             "size " + std::to_string(width) + " x " + std::to_string(height) + " is negative");
      if (width > limits.MaxDimension || height > limits.MaxDimension)
        Fail(where(), "size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is larger than " + std::to_string(limits.MaxDimension) +
                          " pixels a side");
      const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
      if (bytes > limits.MaxPictureBytes)
        Fail(where(), "size " + std::to_string(width) + " x " + std::to_string(height) +
                          " needs more than " + std::to_string(limits.MaxPictureBytes) + " bytes");
      allPixels += bytes;
      if (allPixels > limits.MaxAllPictureBytes)
        Fail(where(), "the pictures so far need more than " +
                          std::to_string(limits.MaxAllPictureBytes) + " bytes");
      if (!cur.Skip(packed))
        Fail(where(),
             "packed length " + std::to_string(packed) + " runs past the end of the chunk");
      chunk.Seek(static_cast<int32_t>(start));
      chunk.ResetRanShort();
      TPendingImage pending;
      try {
        pending = ReadPendingImage(chunk);
      } catch (const BookError& e) {
        Fail(where(), e.what());
      }
      if (chunk.Position() != static_cast<int64_t>(cur.At()) || chunk.RanShort())
        Fail(where(), "the record was not read as laid out");
      jobs.Jobs.push_back(
          {pending.Item.get(), pending.Stored, pending.Packed, std::nullopt, false});
      items.push_back(std::move(pending.Item));
    }
  } catch (const BookError& e) {
    walkFailure = e;
  }
  if (later && !walkFailure) {
    later->Chunk = std::move(chunk.Data);  // the jobs point into these bytes
    images = std::move(items);
    return;
  }
  jobs.Decode(jobs.Left());
  jobs.ThrowFirstFailure();
  if (walkFailure) throw *walkFailure;
  images = std::move(items);
}

// ---- Anchors -----------------------------------------------------------------

// u32 count, then per anchor u32 k, k name bytes, i32 page.
// As many anchors as the chunk holds (its decompressed size bounds them);
// every one is reachable by name, those past 65,535 only through links.
void ReadAnchors(const std::vector<uint8_t>& data, const std::string& where, TAnchors& anchors) {
  TCursor cur(data);
  uint32_t count = 0;
  if (!cur.U32(count)) Fail(where, "the anchor count is missing");
  if (count > cur.Left() / 8)
    Fail(where, std::to_string(count) + " anchors cannot fit in its " +
                    std::to_string(data.size()) + " bytes");
  anchors.assign(count, TAnchor());
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = cur.At();
    uint32_t k = 0;
    if (!cur.U32(k) || k > cur.Left())
      Fail(where, "anchor " + std::to_string(i) + " (byte " + std::to_string(start) +
                      "): its name runs past the end of the chunk");
    anchors[i].Name.assign(reinterpret_cast<const char*>(data.data() + cur.At()), k);
    cur.Skip(k);
    if (!cur.I32(anchors[i].Page))
      Fail(where, "anchor " + std::to_string(i) + " (byte " + std::to_string(start) +
                      "): its page runs past the end of the chunk");
  }
}

// ---- Page index ------------------------------------------------------------

// u32 count, count x u32 record offset. Every page gets its offset and
// Unloaded 1; the closing entry is returned and not kept as a page.
uint32_t ReadPageIndex(TBook& book, int64_t size, const TLoadLimits& limits) {
  TFile& source = *book.Source;
  const int64_t at = source.Position();
  const std::string where = AtOffset("page index", at);
  uint32_t count = 0;
  if (at + 4 > size || !ReadU32At(source, count))
    Fail(where, "the page count runs past the end of the book");
  if (count == 0) Fail(where, "count 0: not even the closing entry is there");
  if (count == 1) Fail(where, "the book has no pages (only the closing entry)");
  if (count - 1 > limits.MaxPages)
    Fail(where, std::to_string(count - 1) + " pages, more than the " +
                    std::to_string(limits.MaxPages) + " a book may hold");
  if (int64_t{count} * 4 > size - at - 4)
    Fail(where, std::to_string(count) + " entries run past the end of the book (" +
                    std::to_string(size) + " bytes)");
  std::vector<uint8_t> entries(size_t{count} * 4);
  if (!ReadExactly(source, entries.data(), int64_t{count} * 4))
    Fail(where, "the entries cannot be read");
  TCursor cur(entries);
  book.Pages.reserve(count);
  uint32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    cur.U32(offset);
    if (offset < TBookHeader::RawSize || int64_t{offset} + 5 > size)
      Fail(where, (i + 1 == count ? std::string("closing entry") : "page " + std::to_string(i)) +
                      ": record offset " + std::to_string(offset) + " lies outside the book (" +
                      std::to_string(size) + " bytes)");
    auto page = std::make_unique<TPage>();
    page->Offset = offset;
    page->Unloaded = 1;
    book.Pages.push_back(std::move(page));
  }
  return offset;
}

// Moves the source past the closing entry's page record (reserved byte,
// u32 L, L bytes): the styles chunk starts there.
void SkipClosingRecord(TFile& source, uint32_t offset, int64_t size) {
  const std::string where = AtOffset("closing page record", offset);
  source.Seek(static_cast<int32_t>(offset));
  uint8_t reserved = 0;
  uint32_t length = 0;
  if (!ReadExactly(source, &reserved, 1) || !ReadU32At(source, length))
    Fail(where, "the record cannot be read");
  if (int64_t{offset} + 5 + length > size)
    Fail(where, "length " + std::to_string(length) + " runs past the end of the book (" +
                    std::to_string(size) + " bytes)");
  source.Seek(static_cast<int32_t>(int64_t{offset} + 5 + length));
}

// ---- Styles ----------------------------------------------------------------

// u32 count, count style records (u32 N, N bytes, u8 flags, i32 size,
// u32 colour, i32 name sum, u8 kind, u32 L, L bytes). The records are walked
// here first, so that the style table only ever sees a section that holds
// what it claims.
void ReadStyles(TMemFile& chunk, const std::string& where, const TLoadLimits& limits,
                TStyleTable& styles) {
  TCursor cur(chunk.Data);
  uint32_t count = 0;
  if (!cur.U32(count)) Fail(where, "the style count is missing");
  if (count > limits.MaxStyles)
    Fail(where, std::to_string(count) + " styles, more than the " +
                    std::to_string(limits.MaxStyles) + " a book may hold");
  if (count > cur.Left() / 22)
    Fail(where, std::to_string(count) + " styles cannot fit in its " +
                    std::to_string(chunk.Data.size()) + " bytes");
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = cur.At();
    uint32_t n = 0, l = 0;
    if (!cur.U32(n) || !cur.Skip(n) || !cur.Skip(14) || !cur.U32(l) || !cur.Skip(l))
      Fail(where, "style " + std::to_string(i) + " (byte " + std::to_string(start) +
                      ") runs past the end of the chunk");
  }
  chunk.Seek(0);
  try {
    styles.Load(chunk);
  } catch (const BookError& e) {
    Fail(where, e.what());
  }
}

void LoadRestOfParts(TBook& book, const TLoadLimits& limits, std::string& part,
                     TLoadedChunks* keep);

// later: as ReadImages takes it. When the pictures are left undecoded and a
// later part is damaged, they are decoded before that part's verdict is
// given, since a damaged picture comes first in the book. keep: as
// LoadBookFrom's.
void LoadParts(TBook& book, const std::function<void()>& onHeaderRead, const TLoadLimits& limits,
               std::string& part, TPictureJobs* later, TLoadedChunks* keep) {
  TFile& source = *book.Source;
  const int64_t size = SizeOf(source);

  part = "header";
  if (size < TBookHeader::RawSize)
    Fail(part, "the book is " + std::to_string(size) + " bytes long, shorter than its " +
                   std::to_string(TBookHeader::RawSize) + "-byte header");
  source.Seek(0);
  if (!ReadExactly(source, book.Header.Raw.data(), TBookHeader::RawSize))
    Fail(part, "the header cannot be read");
  book.Header.Decode();
  CheckGeometry(book.Header, limits);
  if (onHeaderRead) onHeaderRead();

  // The images chunk goes to keep once its records have been read, good or
  // not, unless later holds its bytes for the pictures still to decode.
  TMemFile scratch;
  const int64_t at = source.Position();
  part = AtOffset("images chunk", at);
  scratch.Data = ReadCompressed(source, size, part, limits.MaxImagesChunk, later ? nullptr : keep);
  WalkThenKeep([&] { ReadImages(scratch, part, limits, later, book.Tables.Images); },
               [&] {
                 if (keep && !later)
                   keep->Keep(at, size, limits.MaxImagesChunk, std::move(scratch.Data), false);
               });
  if (!later || later->Jobs.empty()) {
    LoadRestOfParts(book, limits, part, keep);
    return;
  }
  const std::string imagesPart = part;
  try {
    LoadRestOfParts(book, limits, part, keep);
  } catch (...) {
    part = imagesPart;
    later->Decode(later->Left());
    later->ThrowFirstFailure();
    throw;
  }
}

// The anchors chunk, the page index and the styles chunk; each chunk goes to
// keep once its records have been read, good or not.
void LoadRestOfParts(TBook& book, const TLoadLimits& limits, std::string& part,
                     TLoadedChunks* keep) {
  TFile& source = *book.Source;
  const int64_t size = SizeOf(source);
  TMemFile scratch;
  // Decompresses the chunk at the source's position and reads its records
  // with walk.
  auto chunk = [&](const char* name, auto&& walk) {
    const int64_t at = source.Position();
    part = AtOffset(name, at);
    scratch.Data = ReadCompressed(source, size, part, limits.MaxChunk, keep);
    scratch.Seek(0);
    WalkThenKeep(walk, [&] {
      if (keep) keep->Keep(at, size, limits.MaxChunk, std::move(scratch.Data), false);
    });
  };
  chunk("anchors chunk", [&] { ReadAnchors(scratch.Data, part, book.Tables.Anchors); });

  part = AtOffset("page index", source.Position());
  const uint32_t closing = ReadPageIndex(book, size, limits);
  SkipClosingRecord(source, closing, size);

  chunk("styles chunk", [&] { ReadStyles(scratch, part, limits, book.Tables.Styles); });

  book.Pages.pop_back();  // the closing entry is not a page
}

// ---- Page records ------------------------------------------------------------

// Checks that a page payload holds every line and item its counts claim.
bool PayloadFits(const std::vector<uint8_t>& payload) {
  TCursor cur(payload);
  uint32_t lines = 0;
  if (!cur.U32(lines) || lines > cur.Left() / 29) return false;
  for (uint32_t i = 0; i < lines; ++i) {
    uint32_t items = 0;
    if (!cur.Skip(25) || !cur.U32(items) || !cur.Skip(uint64_t{items} * 4)) return false;
  }
  return true;
}

// The payload of the page record at offset; end becomes the record's end.
// keep: as ReadCompressed's.
std::vector<uint8_t> ReadPagePayload(TFile& source, uint32_t offset, size_t limit, int64_t& end,
                                     TLoadedChunks* keep = nullptr) {
  const int64_t size = SizeOf(source);
  const std::string where = AtOffset("page record", offset);
  if (int64_t{offset} + 5 > size) Fail(where, "it lies outside the book");
  source.Seek(static_cast<int32_t>(offset));
  uint8_t reserved = 0;
  uint32_t length = 0;
  if (!ReadExactly(source, &reserved, 1) || !ReadU32At(source, length))
    Fail(where, "the record cannot be read");
  if (length < 4 || int64_t{offset} + 5 + length > size)
    Fail(where, "length " + std::to_string(length) + " does not fit the book");
  // The chunk must end inside the record.
  end = int64_t{offset} + 5 + length;
  return ReadCompressed(source, end, where, limit, keep, true);
}

}  // namespace

void CheckGeometry(const TBookHeader& h, const TLoadLimits& limits) {
  auto fail = [](const std::string& what) { Fail("header", what); };
  if (h.BookWidth < 1 || h.BookWidth > limits.MaxDimension)
    fail("book width " + std::to_string(h.BookWidth) + " is outside 1.." +
         std::to_string(limits.MaxDimension));
  if (h.BookHeight < 1 || h.BookHeight > limits.MaxDimension)
    fail("book height " + std::to_string(h.BookHeight) + " is outside 1.." +
         std::to_string(limits.MaxDimension));
  if (int64_t{h.BookWidth} * h.BookHeight > limits.MaxPageAreaPixels)
    fail("its page area of " + std::to_string(h.BookWidth) + " x " + std::to_string(h.BookHeight) +
         " pixels is larger than this reader shows (" + std::to_string(limits.MaxPageAreaPixels) +
         " pixels at most)");
}

namespace {

// LoadBookFrom, with the pictures left to later when it is given.
void LoadInto(TBook& book, std::unique_ptr<TFile> source, const std::function<void()>& onHeaderRead,
              const TLoadLimits& limits, TPictureJobs* later, TLoadedChunks* keep) {
  book.Clear();
  book.Source = std::move(source);
  std::string part = "header";
  try {
    if (!book.Source) Fail(part, "there is no book to read");
    LoadParts(book, onHeaderRead, limits, part, later, keep);
  } catch (const std::bad_alloc&) {
    book.Clear();
    throw BookError(part + ": " + NotEnoughMemoryTo("load it"));
  } catch (const std::length_error&) {
    book.Clear();
    throw BookError(part + ": " + NotEnoughMemoryTo("load it"));
  } catch (...) {
    // BookError, or whatever the header notification threw: either way the
    // book holds nothing half-read.
    book.Clear();
    throw;
  }
}

// The pictures the view of page needs: those named by the items of the
// pages either side of it and its own (a spread starts at one of them), the
// page background and the page-number digits. A page record that cannot be
// read adds nothing (the page shows empty).
std::vector<size_t> ViewPictures(TBook& book, int page, const TLoadLimits& limits) {
  std::vector<size_t> wanted;
  auto want = [&](int64_t n) {
    if (n >= 0 && n < static_cast<int64_t>(book.Tables.Images.size()))
      wanted.push_back(static_cast<size_t>(n));
  };
  want(book.Header.BackgroundImage);
  for (int d = 0; d <= 9; ++d) want((book.Header.FirstDigitImage + d) & 0xFFFF);
  for (int64_t p = int64_t{page} - 1; p <= int64_t{page} + 1; ++p) {
    if (p < 0 || p >= book.PageCount() || !book.Pages[static_cast<size_t>(p)]) continue;
    std::vector<uint8_t> payload;
    int64_t end = 0;
    try {
      payload = ReadPagePayload(*book.Source, book.Pages[static_cast<size_t>(p)]->Offset,
                                limits.MaxPageChunk, end);
    } catch (const BookError&) {
      continue;
    }
    if (!PayloadFits(payload)) continue;
    TCursor cur(payload);
    uint32_t lines = 0, items = 0, item = 0;
    cur.U32(lines);
    for (uint32_t i = 0; i < lines; ++i) {
      cur.Skip(25);
      cur.U32(items);
      for (uint32_t k = 0; k < items && cur.U32(item); ++k) want(item & 0xFFFF);
    }
  }
  return wanted;
}

// Where the book comes from (book/book_source.h); with none, the book is
// emptied and BookError says why.
TBookOrigin OpenOrigin(TBook& book) {
  TBookOrigin origin = OpenBookSource();
  if (!origin.File) {
    book.Clear();
    throw BookError("no book: " + origin.Where);
  }
  return origin;
}

}  // namespace

struct TViewFirstLoad::TState {
  std::string Where, ImagesPart;
  TPictureJobs Jobs;
  std::future<void> Rest;
  std::optional<std::string> Verdict;  // Finish's, once given
};

TViewFirstLoad::TViewFirstLoad() : State(std::make_unique<TState>()) {}

TViewFirstLoad::~TViewFirstLoad() {
  if (State->Rest.valid()) State->Rest.wait();
}

void TViewFirstLoad::Finish() {
  if (State->Rest.valid()) {
    try {
      State->Rest.get();
      State->Jobs.ThrowFirstFailure();
    } catch (const BookError& e) {
      State->Verdict = State->Where + ": " + e.what();
    } catch (const std::bad_alloc&) {
      State->Verdict =
          State->Where + ": " + State->ImagesPart + ": " + NotEnoughMemoryTo("load it");
    }
  }
  if (State->Verdict) throw BookError(*State->Verdict);
}

std::unique_ptr<TViewFirstLoad> LoadBookForView(TBook& book, int page) {
  TBookOrigin origin = OpenOrigin(book);
  auto load = std::unique_ptr<TViewFirstLoad>(new TViewFirstLoad);
  TViewFirstLoad::TState& state = *load->State;
  state.Where = origin.Where;
  const TLoadLimits limits;
  try {
    LoadInto(book, std::move(origin.File), {}, limits, &state.Jobs, nullptr);
    state.ImagesPart = AtOffset("images chunk", TBookHeader::RawSize);
    try {
      // One batch: the view's pictures first, the others right behind them
      // on the cores the view's leave free; the load returns once the
      // view's are done.
      const std::vector<size_t> view = ViewPictures(book, page, limits);
      auto ready = std::make_shared<std::promise<void>>();
      std::future<void> viewDone = ready->get_future();
      auto tell = [ready, told = std::make_shared<std::atomic<bool>>(false)] {
        if (!told->exchange(true)) ready->set_value();
      };
      state.Rest = std::async(std::launch::async, [&state, view, tell] {
        try {
          state.Jobs.DecodeFirst(view, tell);
        } catch (...) {
          tell();
          throw;
        }
      });
      viewDone.wait();
      const bool whole = std::all_of(view.begin(), view.end(), [&](size_t i) {
        return i >= state.Jobs.Jobs.size() ||
               (state.Jobs.Jobs[i].Done && !state.Jobs.Jobs[i].Failure);
      });
      if (!whole) {
        // The verdict is the first damaged picture in the book's order.
        state.Rest.get();
        state.Jobs.ThrowFirstFailure();
      }
    } catch (const std::bad_alloc&) {
      throw BookError(state.ImagesPart + ": " + NotEnoughMemoryTo("load it"));
    }
  } catch (const BookError& e) {
    if (state.Rest.valid()) state.Rest.wait();  // its jobs write into the book's pictures
    book.Clear();
    throw BookError(origin.Where + ": " + e.what());
  }
  return load;
}

void LoadBookFrom(TBook& book, std::unique_ptr<TFile> source,
                  const std::function<void()>& onHeaderRead, const TLoadLimits& limits,
                  TLoadedChunks* keep) {
  LoadInto(book, std::move(source), onHeaderRead, limits, nullptr, keep);
}

void LoadBook(TBook& book, const std::function<void()>& onHeaderRead) {
  TBookOrigin origin = OpenOrigin(book);
  try {
    LoadBookFrom(book, std::move(origin.File), onHeaderRead);
  } catch (const BookError& e) {
    throw BookError(origin.Where + ": " + e.what());
  }
}

std::string ReadPageLines(TPage& page, TFile& source, size_t maxPageChunk, TLoadedChunks* keep,
                          TLineStore* store) {
  page.Unloaded = 0;
  page.DropLines(store);
  try {
    int64_t end = 0;
    TMemFile content(ReadPagePayload(source, page.Offset, maxPageChunk, end, keep));
    const bool fits = PayloadFits(content.Data);
    if (fits) page.ReadLines(content, store);
    if (keep)
      keep->Keep(int64_t{page.Offset} + 5, end, maxPageChunk, std::move(content.Data), true);
    if (!fits) return AtOffset("page record", page.Offset) + ": its lines do not fit its payload";
    return {};
  } catch (const BookError& e) {
    page.Lines.clear();
    return e.what();
  } catch (...) {
    page.Lines.clear();
    return AtOffset("page record", page.Offset) + ": " + NotEnoughMemoryTo("read it");
  }
}

bool TLoadedChunks::Take(int64_t at, int64_t end, size_t limit, std::vector<uint8_t>& out) {
  const auto it = Chunks.find(at);
  if (it == Chunks.end() || it->second.End != end || it->second.Limit != limit) return false;
  if (it->second.Failed) {
    const BookError verdict(it->second.Failure);
    Chunks.erase(it);
    throw verdict;
  }
  out = std::move(it->second.Bytes);
  Chunks.erase(it);
  return true;
}

void TLoadedChunks::KeepFailure(int64_t at, int64_t end, size_t limit, const char* what,
                                bool page) noexcept {
  if (Chunks.count(at) != 0) return;
  try {
    std::string failure(what);
    if (page && failure.size() > PageBudget - PageBytes) return;
    if (page) PageBytes += failure.size();
    Chunks.emplace(at, TChunk{end, limit, {}, std::move(failure), true});
  } catch (const std::bad_alloc&) {
    return;  // as Keep's
  }
}

void TLoadedChunks::Keep(int64_t at, int64_t end, size_t limit, std::vector<uint8_t>&& bytes,
                         bool page) noexcept {
  // A record listed twice in the page index is kept once.
  if (Chunks.count(at) != 0) return;
  if (page && bytes.size() > PageBudget - PageBytes) return;
  try {
    Chunks.emplace(at, TChunk{end, limit, std::move(bytes), {}, false});
  } catch (const std::bad_alloc&) {
    return;  // kept chunks only save work: the reader's verdict must not depend on them
  }
  if (page) PageBytes += Chunks.at(at).Bytes.size();
}

void LoadPage(TPage& page, TFile& source, size_t maxPageChunk, TLineStore* store) {
  // A page that cannot be read shows empty; the book stays usable.
  ReadPageLines(page, source, maxPageChunk, nullptr, store);
}
