// Finding and mapping the book bound into an executable (Linux: the payload
// after the program's bytes, described by a trailer; see book/book_source.h).
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/streams.h"
#include "base/book_error.h"
#include "book/book_source.h"
#include "book/carried_fonts.h"

#include <algorithm>
#include <vector>

namespace {

// A read-only mapping, unmapped with its owner.
class TMapping {
 public:
  TMapping(void* base, size_t length) : Base(base), Length(length) {}
  ~TMapping() {
    if (Base) munmap(Base, Length);
  }
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;

 private:
  void* Base;
  size_t Length;
};

// The book's bytes read in place from the mapping, which lives as long as
// the stream.
class TMappedFile : public TPtrFile {
 public:
  TMappedFile(std::unique_ptr<TMapping> mapping, const uint8_t* book, int32_t length)
      : TPtrFile(static_cast<const void*>(book), length), Mapping(std::move(mapping)) {}

 private:
  std::unique_ptr<TMapping> Mapping;
};

class TFd {
 public:
  explicit TFd(int fd) : Fd(fd) {}
  ~TFd() {
    if (Fd >= 0) close(Fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Fd;
};

}  // namespace

namespace {

// The trailer of the executable open at fd; false when nothing is bound or
// the file cannot be read. Throws BookError for a broken trailer.
bool ReadTrailer(int fd, uint64_t& size, TBoundTrailer& trailer) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < BoundTrailerSize)
    return false;
  // A signed Windows program's certificate table is stepped over.
  size = BoundPayloadEnd(
      [fd](uint64_t at, void* into, size_t n) {
        return pread(fd, into, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
      },
      static_cast<uint64_t>(info.st_size));
  if (size < static_cast<uint64_t>(BoundTrailerSize)) return false;
  uint8_t tail[BoundTrailerMaxSize];
  const size_t want = static_cast<size_t>(std::min<uint64_t>(size, sizeof tail));
  if (pread(fd, tail, want, static_cast<off_t>(size - want)) != static_cast<ssize_t>(want))
    return false;
  return ParseBoundTrailer(tail, want, size, trailer);
}

// A read-only mapping of length bytes from offset; base is the first of them.
std::unique_ptr<TMapping> MapRange(int fd, uint64_t offset, uint64_t length, const uint8_t*& base) {
  const long page = sysconf(_SC_PAGESIZE);
  const uint64_t granule = page > 0 ? static_cast<uint64_t>(page) : 4096;
  const uint64_t start = offset / granule * granule;
  const size_t span = static_cast<size_t>(offset - start + length);
  void* mapped = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
  if (mapped == MAP_FAILED) return nullptr;
  base = static_cast<const uint8_t*>(mapped) + (offset - start);
  return std::make_unique<TMapping>(mapped, span);
}

}  // namespace

std::unique_ptr<TFile> OpenBoundBook(const std::string& executablePath) {
  TFd file(open(executablePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return nullptr;
  uint64_t size = 0;
  TBoundTrailer trailer;
  if (!ReadTrailer(file.Fd, size, trailer)) return nullptr;
  const uint8_t* book = nullptr;
  auto mapping = MapRange(file.Fd, trailer.Offset, trailer.Length, book);
  if (!mapping) throw BookError("bound book: the program file cannot be mapped");
  return std::make_unique<TMappedFile>(std::move(mapping), book,
                                       static_cast<int32_t>(trailer.Length));
}

std::string OwnExecutablePath() {
  // /proc/self/exe names the running file even when it was renamed or
  // started through a link; without /proc (a bare chroot, some sandboxes)
  // the path the program was started by is the next best.
  if (access("/proc/self/exe", R_OK) == 0) return "/proc/self/exe";
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  return started ? started : "";
}

std::unique_ptr<TFile> OpenOwnBoundBook() { return OpenBoundBook(OwnExecutablePath()); }

int UseBoundFonts(const std::string& executablePath) {
  TFd file(open(executablePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return 0;
  uint64_t size = 0;
  TBoundTrailer trailer;
  try {
    if (!ReadTrailer(file.Fd, size, trailer) || trailer.FontsLength == 0) return 0;
  } catch (const BookError&) {
    return 0;
  }
  const uint8_t* section = nullptr;
  auto mapping = MapRange(file.Fd, trailer.FontsOffset, trailer.FontsLength, section);
  if (!mapping) return 0;
  const std::vector<TCarriedFaceView> faces = ReadCarriedFonts(section, trailer.FontsLength);
  if (faces.empty()) return 0;
  UseCarriedFonts(faces);
  // The platform's fonts read these bytes until the process ends.
  static std::vector<std::unique_ptr<TMapping>> kept;
  kept.push_back(std::move(mapping));
  return static_cast<int>(faces.size());
}
