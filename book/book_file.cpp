#include "book/book_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/book_error.h"
#include "base/whole_file.h"
#include "book/book_source.h"

namespace {

bool IsElf(const std::uint8_t* head, size_t size) {
  return size >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
}

// Whether a trailer's magic ends the file (broken or not).
bool HasTrailer(const std::uint8_t* tail, size_t tailSize, std::uint64_t fileSize) {
  TBoundTrailer ignored;
  try {
    return ParseBoundTrailer(tail, tailSize, fileSize, ignored);
  } catch (const BookError&) {
    return true;
  }
}

}  // namespace

bool IsBareReader(const std::vector<std::uint8_t>& bytes) {
  const size_t tail = std::min(bytes.size(), size_t{BoundTrailerMaxSize});
  return IsElf(bytes.data(), bytes.size()) &&
         !HasTrailer(bytes.data() + bytes.size() - tail, tail, bytes.size());
}

std::string BookFileProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileError(path, errno);
  struct stat st {};
  std::uint8_t head[4] = {}, tail[BoundTrailerMaxSize] = {};
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  bool bare = false;
  if (!err && S_ISREG(st.st_mode)) {
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const size_t tailSize = static_cast<size_t>(std::min<std::uint64_t>(size, BoundTrailerMaxSize));
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) err = errno;
    else if (IsElf(head, static_cast<size_t>(got)) &&
             ::pread(fd, tail, tailSize, static_cast<off_t>(size - tailSize)) == ssize_t(tailSize))
      bare = !HasTrailer(tail, tailSize, size);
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
  const size_t tail = std::min(bytes.size(), size_t{BoundTrailerMaxSize});
  TBoundTrailer trailer;
  try {
    if (ParseBoundTrailer(bytes.data() + bytes.size() - tail, tail, bytes.size(), trailer))
      bytes = std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset + trailer.Length));
  } catch (const BookError& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}
