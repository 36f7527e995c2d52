#include "book/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/posix_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/book_error.h"
#include "base/whole_file.h"
#include "book/book_source.h"

namespace {

// A program of either system the readers run on: an ELF or a PE ("MZ")
// image. No book container starts so.
bool IsProgram(const std::uint8_t* head, size_t size) {
  return (size >= 4 && std::memcmp(head,
                                   "\x7f"
                                   "ELF",
                                   4) == 0) ||
         (size >= 2 && head[0] == 'M' && head[1] == 'Z');
}

// Whether a trailer's magic ends the payload (broken or not).
bool HasTrailer(const std::uint8_t* tail, size_t tailSize, std::uint64_t end) {
  TBoundTrailer ignored;
  try {
    return ParseBoundTrailer(tail, tailSize, end, ignored);
  } catch (const BookError&) {
    return true;
  }
}

}  // namespace

bool IsBareReader(const std::vector<std::uint8_t>& bytes) {
  if (!IsProgram(bytes.data(), bytes.size())) return false;
  try {
    TBoundTrailer ignored;
    return !FindBoundTrailer(bytes.data(), bytes.size(), ignored);
  } catch (const BookError&) {
    return false;  // broken, but bound
  }
}

std::string BookFileProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileError(path, errno);
  struct stat st {};
  std::uint8_t head[4] = {}, tail[BoundTrailerMaxSize] = {};
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  bool bare = false;
  if (!err && S_ISREG(st.st_mode)) {
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) {
      err = errno;
    } else if (IsProgram(head, static_cast<size_t>(got))) {
      const std::uint64_t end = BoundPayloadEnd(
          [fd](std::uint64_t at, void* into, size_t n) {
            return ::pread(fd, into, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
          },
          static_cast<std::uint64_t>(st.st_size));
      const size_t tailSize =
          static_cast<size_t>(std::min<std::uint64_t>(end, BoundTrailerMaxSize));
      if (::pread(fd, tail, tailSize, static_cast<off_t>(end - tailSize)) == ssize_t(tailSize))
        bare = !HasTrailer(tail, tailSize, end);
    }
  }
  ::close(fd);
  if (err) return FileError(path, err);
  return bare ? path + ": " + NoBookBoundReason : std::string();
}

bool ReadBookFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (!ReadWholeFile(path, bytes, error)) return false;
  if (IsBareReader(bytes)) {
    error = path + ": " + NoBookBoundReason;
    return false;
  }
  TBoundTrailer trailer;
  try {
    if (FindBoundTrailer(bytes.data(), bytes.size(), trailer))
      bytes = std::vector<std::uint8_t>(
          bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset + trailer.Length));
  } catch (const BookError& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}
