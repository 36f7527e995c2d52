// Finding the book bound into the Windows reader: the same payload and
// trailer as on Linux (book/book_source.h), after the program's bytes. The
// PE loader ignores bytes past the last section as the ELF loader does.
// A signature added afterwards (the certificate table, which signing tools
// append at the file's end, after padding the file to 8 bytes) is stepped
// over: the payload ends where the certificate table begins.
//
// The book and the fonts are read into memory once (no mapping: that would
// need the system's headers above the platform); the book is then read in
// place from there.
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/book_error.h"
#include "base/streams.h"
#include "book/book_source.h"
#include "book/carried_fonts.h"
#include "platform/api.h"

namespace {

class TProgramFile {
 public:
  explicit TProgramFile(const std::string& utf8Path)
      : In(std::filesystem::u8path(utf8Path), std::ios::binary | std::ios::ate) {
    if (In) Size = static_cast<uint64_t>(In.tellg());
  }

  bool Read(uint64_t offset, void* into, size_t length) {
    In.clear();
    In.seekg(static_cast<std::streamoff>(offset));
    In.read(static_cast<char*>(into), static_cast<std::streamsize>(length));
    return In.good() || (In.eof() && static_cast<size_t>(In.gcount()) == length);
  }

  // Where the payload ends: the file's end, or where the certificate table
  // of a signed program begins.
  uint64_t PayloadEnd() {
    return BoundPayloadEnd([this](uint64_t at, void* into, size_t n) { return Read(at, into, n); },
                           Size);
  }

  std::ifstream In;
  uint64_t Size = 0;
};

// The trailer of the program file; false when nothing is bound or the file
// cannot be read. Throws BookError for a broken trailer.
bool ReadTrailer(TProgramFile& file, TBoundTrailer& trailer) {
  if (!file.In) return false;
  const uint64_t end = file.PayloadEnd();
  if (end < static_cast<uint64_t>(BoundTrailerSize)) return false;
  uint8_t tail[BoundTrailerMaxSize];
  const size_t want = static_cast<size_t>(std::min<uint64_t>(end, sizeof tail));
  if (!file.Read(end - want, tail, want)) return false;
  return ParseBoundTrailer(tail, want, end, trailer);
}

// The book's bytes, owned by the stream that reads them in place.
class TLoadedBook : public TPtrFile {
 public:
  explicit TLoadedBook(std::vector<uint8_t> bytes)
      : TPtrFile(static_cast<const void*>(bytes.data()), static_cast<int32_t>(bytes.size())),
        Bytes(std::move(bytes)) {}

 private:
  std::vector<uint8_t> Bytes;
};

std::vector<uint8_t> ReadRange(TProgramFile& file, uint64_t offset, uint64_t length) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!file.Read(offset, bytes.data(), bytes.size()))
    throw BookError("bound book: the program file cannot be read");
  return bytes;
}

}  // namespace

std::unique_ptr<TFile> OpenBoundBook(const std::string& executablePath) {
  TProgramFile file(executablePath);
  TBoundTrailer trailer;
  if (!ReadTrailer(file, trailer)) return nullptr;
  return std::make_unique<TLoadedBook>(ReadRange(file, trailer.Offset, trailer.Length));
}

std::string OwnExecutablePath() { return plat::OwnProgramPath(); }

std::unique_ptr<TFile> OpenOwnBoundBook() { return OpenBoundBook(OwnExecutablePath()); }

int UseBoundFonts(const std::string& executablePath) {
  TProgramFile file(executablePath);
  TBoundTrailer trailer;
  std::vector<uint8_t> section;
  try {
    if (!ReadTrailer(file, trailer) || trailer.FontsLength == 0) return 0;
    section = ReadRange(file, trailer.FontsOffset, trailer.FontsLength);
  } catch (const std::exception&) {
    return 0;  // a broken trailer is OpenBoundBook's to report; no memory: no fonts
  }
  const std::vector<TCarriedFaceView> faces = ReadCarriedFonts(section.data(), section.size());
  if (faces.empty()) return 0;
  UseCarriedFonts(faces);
  // The platform's fonts read these bytes until the process ends.
  static std::vector<std::vector<uint8_t>> kept;
  kept.push_back(std::move(section));
  return static_cast<int>(faces.size());
}
