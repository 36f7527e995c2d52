// The book loader: reads a book container into a TBook, and one page's lines
// on demand.
//
// Container, in order (offsets from the container's first byte, integers
// little-endian): the 1603-byte header; the images chunk; the anchors chunk;
// the page index (u32 count, count x u32 record offset; the last entry is the
// closing entry, not a page); the page records at their offsets; the styles
// chunk right after the closing entry's record; anything after it is ignored.
// A chunk is u32 n + n bytes of bzip2; a page record is a reserved byte,
// u32 L, and L bytes holding one chunk.
//
// Bad books. A book is outside input. Every count, length and offset is
// checked against the bytes that actually exist (and against the limits
// below) before anything is allocated or read. A book that cannot be used
// stops the load with BookError, whose message names the part and where it
// is, then what is wrong, for example
//   "images chunk at offset 1603: length 4000000000 runs past the end of the book (2048 bytes)"
//   "picture 12 (byte 4711 of the images chunk): width -3 is negative"
//   "page index at offset 2311: the book has no pages (only the closing entry)"
// After a failed load the book and its tables are empty (no pages, no
// pictures, no anchors, the five preset styles).
//
// The reader's side of the contract: when LoadBook throws, the reader shows
// the message text "This book cannot be opened:\n" + what() in a message
// window captioned "Quillet" with one button "OK", and after it is dismissed
// exits with status BadBookExitCode. A headless driver prints the same text
// to stderr and exits with the same status.
//
// A page record that cannot be read after a good load (damaged, truncated,
// out of range) gives an empty page: LoadPage never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/book_error.h"

class TBook;
class TPage;
class TLineStore;
class TFile;
struct TBookHeader;

inline constexpr int BadBookExitCode = 1;

// What this reader accepts: the one table of limits, used by the reader,
// the checker and the binder alike. Each protects memory (or, for the page
// area, the six page-sized pictures the window keeps); the format itself
// allows more. The fuzz target and the tests pass smaller ones.
struct TLoadLimits {
  size_t MaxImagesChunk = size_t{256} << 20;  // decompressed images chunk
  size_t MaxChunk = size_t{16} << 20;         // decompressed anchors/styles chunk
  size_t MaxPageChunk = size_t{4} << 20;      // decompressed page record
  size_t MaxPictureBytes = size_t{64} << 20;  // width x height x 4 of one picture
  size_t MaxAllPictureBytes = size_t{1} << 30;
  uint32_t MaxPictures = 65536;  // an item's code addresses at most 65,536
  uint32_t MaxPages = 1u << 20;
  uint32_t MaxStyles = 65536;                    // an item's style number is 16-bit
  int32_t MaxDimension = 16384;                  // book and picture width and height
  int64_t MaxPageAreaPixels = int64_t{1} << 24;  // book width x height
};

// The decompressed bytes of the chunks a load read, by the offset of each
// chunk's u32 length, for a caller that walks the same chunks again
// (quillet-check): a chunk's bytes are a function of the book's bytes from
// there to the end it was read against and of the limit it was read with,
// so bytes kept for the same offset, end and limit are what decompressing
// it again would give. A chunk whose stream does not decompress is kept as
// that verdict: DecompressBuffer's BookError (base/chunks.h), which the same
// call would throw again. The images, anchors and styles chunks the load
// reached are always kept, whether their records are good or not (the
// caller would hold them again anyway); page payloads and their verdicts
// only up to PageBudget bytes in all.
struct TLoadedChunks {
  size_t PageBudget = size_t{64} << 20;

  // Moves the kept bytes of the chunk at `at` into out and forgets them;
  // false (out untouched) when none were kept for that offset, end and
  // limit. A kept verdict is forgotten and thrown: DecompressBuffer's
  // BookError, with its message.
  bool Take(int64_t at, int64_t end, size_t limit, std::vector<uint8_t>& out);
  // Never throws: a chunk that cannot be kept is not.
  void Keep(int64_t at, int64_t end, size_t limit, std::vector<uint8_t>&& bytes,
            bool page) noexcept;
  // The same for a stream that did not decompress: what its BookError said.
  void KeepFailure(int64_t at, int64_t end, size_t limit, const char* what, bool page) noexcept;

 private:
  struct TChunk {
    int64_t End = 0;
    size_t Limit = 0;
    std::vector<uint8_t> Bytes;
    std::string Failure;
    bool Failed = false;
  };
  std::map<int64_t, TChunk> Chunks;
  size_t PageBytes = 0;
};

// Loads the book from where the book comes from (book/book_source.h: the
// override, the bound book, "book.bin", the per-user file). Throws BookError
// when there is none or it cannot be used. onHeaderRead (may be empty) is
// called once, right after the header has been read and decoded, before the
// first chunk is read; book.Header is valid then.
void LoadBook(TBook& book, const std::function<void()>& onHeaderRead);

// For a caller that shows one view and shows or writes nothing until the
// whole book is known to be good (quillet-render): LoadBook's work and
// verdicts, except that of the pictures only those the view of page needs
// are decoded before it returns (the pictures named by that page and the
// pages either side of it, the page background and the page-number
// digits); the rest go on decoding on the machine's cores. Finish waits for
// them and throws the BookError LoadBook would have thrown for the book.
// Until Finish returns, only that view may be drawn (the other pictures are
// still empty, and being written), and the book must be neither cleared nor
// destroyed; the destructor waits for the decoding to end.
class TViewFirstLoad {
 public:
  ~TViewFirstLoad();
  TViewFirstLoad(const TViewFirstLoad&) = delete;
  TViewFirstLoad& operator=(const TViewFirstLoad&) = delete;
  void Finish();

 private:
  friend std::unique_ptr<TViewFirstLoad> LoadBookForView(TBook& book, int page);
  TViewFirstLoad();
  struct TState;
  std::unique_ptr<TState> State;
};
// Throws BookError as LoadBook does, for everything found before it returns.
std::unique_ptr<TViewFirstLoad> LoadBookForView(TBook& book, int page);

// The same from a given source stream (tests, tools, the fuzz target). The
// stream becomes the book's Source; a failed load drops it with the rest.
// keep (may be null) receives the decompressed images, anchors and styles
// chunks, kept even when the load fails later.
void LoadBookFrom(TBook& book, std::unique_ptr<TFile> source,
                  const std::function<void()>& onHeaderRead,
                  const TLoadLimits& limits = TLoadLimits(), TLoadedChunks* keep = nullptr);

// Throws BookError("header: ...") when the book's geometry is unusable:
// width or height outside 1..MaxDimension, or a page area beyond
// MaxPageAreaPixels. Margins are taken as stored, whatever they are: lines
// placed off the page are clipped by the drawing, a column of no width
// shows nothing.
void CheckGeometry(const TBookHeader& header, const TLoadLimits& limits = TLoadLimits());

// Reads page's lines from its record at page.Offset in source. Unloaded
// becomes 0 first. A record or payload that cannot be read leaves the page
// without lines; never throws. The source is left wherever reading ended.
// With a store, the page's lines come from it and those it had go back to it.
void LoadPage(TPage& page, TFile& source, size_t maxPageChunk = TLoadLimits().MaxPageChunk,
              TLineStore* store = nullptr);
// The same, telling why a page shows empty: the message for its record
// ("page record at offset N: ..."), or empty when it was read. keep (may be
// null) receives the page's decompressed payload.
std::string ReadPageLines(TPage& page, TFile& source,
                          size_t maxPageChunk = TLoadLimits().MaxPageChunk,
                          TLoadedChunks* keep = nullptr, TLineStore* store = nullptr);
