// Finding and mapping the book bound into an executable (Linux: the payload
// after the program's bytes, described by a trailer; see book/book_source.h).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/streams.h"
#include "base/book_error.h"
#include "book/book_source.h"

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

std::unique_ptr<TFile> OpenBoundBook(const std::string& executablePath) {
  TFd file(open(executablePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) return nullptr;
  struct stat info {};
  if (fstat(file.Fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < BoundTrailerSize)
    return nullptr;
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  uint8_t tail[BoundTrailerSize];
  if (pread(file.Fd, tail, sizeof tail, static_cast<off_t>(size - BoundTrailerSize)) !=
      static_cast<ssize_t>(sizeof tail))
    return nullptr;
  TBoundTrailer trailer;
  if (!ParseBoundTrailer(tail, size, trailer)) return nullptr;

  const long page = sysconf(_SC_PAGESIZE);
  const uint64_t granule = page > 0 ? static_cast<uint64_t>(page) : 4096;
  const uint64_t start = trailer.Offset / granule * granule;
  const size_t length = static_cast<size_t>(trailer.Offset - start + trailer.Length);
  void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.Fd, static_cast<off_t>(start));
  if (base == MAP_FAILED) throw BookError("bound book: the program file cannot be mapped");
  auto mapping = std::make_unique<TMapping>(base, length);
  const uint8_t* book = static_cast<const uint8_t*>(base) + (trailer.Offset - start);
  return std::make_unique<TMappedFile>(std::move(mapping), book,
                                       static_cast<int32_t>(trailer.Length));
}

std::unique_ptr<TFile> OpenOwnBoundBook() { return OpenBoundBook("/proc/self/exe"); }
