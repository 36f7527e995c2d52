// Where the book comes from: the override, the bound book, "book.bin", the
// per-user file. The mapping of the bound book is in book_map_linux.cpp.
#include "book/book_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/streams.h"
#include "base/disk_file.h"
#include "base/book_error.h"
#include "base/whole_file.h"
#include "book/book_file.h"

namespace {

// Builds the value from the highest byte down, so the result is the same on any host and p needs
// no alignment. The caller guarantees 8 readable bytes: 00 10 followed by six zeros gives 4096.
uint64_t U64At(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The inverse of U64At: eight bytes, lowest first, even for small values, so that every field has
// a fixed place in the trailer.
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A stream over bytes shared with the override, so that replacing the
// override never pulls the bytes from under a book that reads them.
class TSharedBytesFile : public TPtrFile {
 public:
  // The base is built before Bytes, so it takes pointer and size while the parameter still owns
  // the vector; only then is the parameter moved from. The size narrows to int32_t, which is why
  // OpenBookSource checks the limit first.
  explicit TSharedBytesFile(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : TPtrFile(static_cast<const void*>(bytes->data()), static_cast<int32_t>(bytes->size())),
        Bytes(std::move(bytes)) {}

 private:
  std::shared_ptr<const std::vector<uint8_t>> Bytes;
};

struct TOverride {
  bool Set = false;
  std::string Path;                                   // a file, or
  std::shared_ptr<const std::vector<uint8_t>> Bytes;  // bytes
};

// The one instance that the setters write and OpenBookSource reads. It is built on the first call,
// so there is no start-up order to mind.
TOverride& Override() {
  static TOverride value;
  return value;
}

std::vector<uint8_t> ReadWholeFileOrThrow(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error)) throw std::runtime_error(error);
  return bytes;
}

// Null when the file cannot be opened; each caller tests for that and words its own message.
std::unique_ptr<TFile> OpenReadOnly(const std::string& path) {
  return std::unique_ptr<TFile>(TDiskFile::OpenForReading(path).release());
}

}  // namespace

bool ParseBoundTrailer(const uint8_t* tail, size_t tailSize, uint64_t fileSize,
                       TBoundTrailer& result) {
  if (tailSize < size_t{BoundTrailerSize} || fileSize < tailSize) return false;
  const uint8_t* magic = tail + tailSize - 16;
  TBoundTrailer t;
  if (std::memcmp(magic, BoundBookMagic, 16) == 0) {
    t.Size = BoundTrailerSize;
  } else if (std::memcmp(magic, BoundBookMagicV2, 16) == 0 &&
             tailSize >= size_t{BoundTrailerSizeV2}) {
    t.Size = BoundTrailerSizeV2;
  } else {
    return false;
  }
  const uint8_t* fields = tail + tailSize - t.Size;
  t.Offset = U64At(fields);
  t.Length = U64At(fields + 8);
  const uint64_t before = fileSize - static_cast<uint64_t>(t.Size);
  uint64_t bookEnd = before;  // v1: the book runs up to the trailer
  if (t.Size == BoundTrailerSizeV2) {
    t.FontsOffset = U64At(fields + 16);
    t.FontsLength = U64At(fields + 24);
    if (t.FontsOffset > before || t.FontsLength != before - t.FontsOffset)
      throw BookError("bound book: the trailer gives the fonts at offset " +
                      std::to_string(t.FontsOffset) + " and length " +
                      std::to_string(t.FontsLength) +
                      ", which is not the data before the trailer of this " +
                      std::to_string(fileSize) + "-byte program");
    bookEnd = t.FontsOffset;
  }
  if (t.Offset > bookEnd || t.Length != bookEnd - t.Offset)
    throw BookError(
        "bound book: the trailer gives offset " + std::to_string(t.Offset) + " and length " +
        std::to_string(t.Length) + ", which is not the data before " +
        (t.Size == BoundTrailerSizeV2 ? std::string("the fonts") : std::string("the trailer")) +
        " of this " + std::to_string(fileSize) + "-byte program");
  if (t.Length == 0) throw BookError("bound book: the bound book is empty");
  if (t.Length > uint64_t(std::numeric_limits<int32_t>::max()))
    throw BookError("bound book: " + std::to_string(t.Length) + " bytes is too long a book");
  result = t;
  return true;
}

// The numbers are written unchecked; ParseBoundTrailer judges them on reading. The order must
// match its field offsets 0 and 8.
std::vector<uint8_t> MakeBoundTrailer(uint64_t offset, uint64_t length) {
  std::vector<uint8_t> out;
  out.reserve(BoundTrailerSize);
  PutU64(out, offset);
  PutU64(out, length);
  out.insert(out.end(), BoundBookMagic, BoundBookMagic + 16);
  return out;
}

// Four numbers and the magic make 4 * 8 + 16 = 48 bytes, with the fonts fields at 16 and 24, where
// ParseBoundTrailer looks for them.
std::vector<uint8_t> MakeBoundTrailerV2(uint64_t offset, uint64_t length, uint64_t fontsOffset,
                                        uint64_t fontsLength) {
  std::vector<uint8_t> out;
  out.reserve(BoundTrailerSizeV2);
  PutU64(out, offset);
  PutU64(out, length);
  PutU64(out, fontsOffset);
  PutU64(out, fontsLength);
  out.insert(out.end(), BoundBookMagicV2, BoundBookMagicV2 + 16);
  return out;
}

void BindBook(const std::string& readerPath, const std::vector<uint8_t>& book,
              const std::string& outPath) {
  BindBook(readerPath, book, {}, outPath);
}

void BindBook(const std::string& readerPath, const std::vector<uint8_t>& book,
              const std::vector<uint8_t>& fonts, const std::string& outPath) {
  if (book.empty()) throw std::runtime_error("the book to bind is empty");
  if (book.size() > size_t(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("the book to bind is too long");
  std::vector<uint8_t> program = ReadWholeFileOrThrow(readerPath);

  // A reader that already carries a book gives it up first, so binding
  // again replaces the book rather than stacking a second one.
  TBoundTrailer old;
  bool bound = false;
  try {
    bound = FindBoundTrailer(program.data(), program.size(), old);
  } catch (const BookError& e) {
    throw std::runtime_error(readerPath + ": " + e.what());
  }
  if (bound) program.resize(static_cast<size_t>(old.Offset));

  // Page-aligned, so that the book is mapped from its first byte.
  program.resize(
      (program.size() + BoundBookAlignment - 1) / BoundBookAlignment * BoundBookAlignment, 0);
  const uint64_t offset = program.size();
  program.insert(program.end(), book.begin(), book.end());
  std::vector<uint8_t> trailer;
  if (fonts.empty()) {
    trailer = MakeBoundTrailer(offset, book.size());
  } else {
    const uint64_t fontsOffset = program.size();
    program.insert(program.end(), fonts.begin(), fonts.end());
    trailer = MakeBoundTrailerV2(offset, book.size(), fontsOffset, fonts.size());
  }
  program.insert(program.end(), trailer.begin(), trailer.end());

  // The reader's permissions, and executable at least by its owner.
  struct stat st {};
  const int mode =
      ::stat(readerPath.c_str(), &st) == 0 ? int((st.st_mode & 07777) | S_IXUSR) : 0755;
  std::string error;
  if (!WriteFileAtomically(outPath, program, error, mode)) throw std::runtime_error(error);
}

// Only builds the name, without looking for the file. A relative XDG_DATA_HOME is passed over:
// "data" with HOME "/home/u" gives "/home/u/.local/share/quillet/book.bin".
std::string FallbackBookPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/quillet/book.bin";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/quillet/book.bin";
  return {};
}

void SetBookOverride(const std::string& path) { Override() = TOverride{true, path, nullptr}; }

// An empty vector is still an override, since OpenBookSource tests the pointer and not the size.
void SetBookOverrideBytes(std::vector<uint8_t> bytes) {
  Override() = TOverride{true, {}, std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
}

void ClearBookOverride() { Override() = TOverride(); }

namespace {

// Whether a file of exactly this name exists: the per-user folder may hold
// '?' or '*', which must name themselves, as they do for the open that
// follows (FileExists would take them as wildcards).
bool PathExists(const std::string& path) {
  // Follows symbolic links. A directory counts as existing, and any failure, such as a folder that
  // may not be searched, counts as absent.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

TBookOrigin OpenBookSource() {
  const TOverride& over = Override();
  if (over.Set) {
    if (over.Bytes) {
      if (over.Bytes->size() > size_t(std::numeric_limits<int32_t>::max()))
        throw BookError("book given as bytes: too long a book");
      return {std::make_unique<TSharedBytesFile>(over.Bytes), "book given as bytes"};
    }
    // A reader executable given in place of a book file stands for the book
    // bound into it, and its fonts; a reader without one is no book.
    if (const std::string problem = BookFileProblem(over.Path); !problem.empty())
      throw BookError(problem);
    if (auto bound = OpenBoundBook(over.Path)) {
      UseBoundFonts(over.Path);
      return {std::move(bound), over.Path};
    }
    auto file = OpenReadOnly(over.Path);
    if (!file) throw BookError(over.Path + ": the book file cannot be opened");
    return {std::move(file), over.Path};
  }

  if (auto bound = OpenOwnBoundBook()) {
    UseBoundFonts(OwnExecutablePath());
    return {std::move(bound), "bound book"};
  }

  if (PathExists("book.bin")) {
    auto file = OpenReadOnly("book.bin");
    if (!file) return {nullptr, "book.bin in the current directory cannot be opened"};
    return {std::move(file), "book.bin"};
  }
  const std::string fallback = FallbackBookPath();
  if (!fallback.empty() && PathExists(fallback)) {
    auto file = OpenReadOnly(fallback);
    if (!file) return {nullptr, fallback + " cannot be opened"};
    return {std::move(file), fallback};
  }
  return {nullptr,
          "none is bound into this program, there is no book.bin in the current "
          "directory, and there is no " +
              (fallback.empty() ? std::string("per-user book file") : fallback)};
}
