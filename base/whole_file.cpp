#include "base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/posix_files.h"

#include <cerrno>
#include <cstring>

namespace {

// Closes a descriptor it owns when it goes.
struct TFd {
  int Fd = -1;
  explicit TFd(int fd) : Fd(fd) {}
  ~TFd() {
    if (Fd > 2) ::close(Fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

// Reads fd to its end, at most maxBytes; 0, or the error number.
int ReadAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  bytes.clear();
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return EFBIG;
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) return EFBIG;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// Writes all of bytes to fd; 0, or the error number.
int WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::string FileError(const std::string& path, int err) { return path + ": " + std::strerror(err); }

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes) {
  TFd file(path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Fd < 0) {
    error = FileError(path, errno);
    return false;
  }
  if (const int err = ReadAll(file.Fd, bytes, maxBytes)) {
    error = FileError(path, err);
    return false;
  }
  return true;
}

bool ReadableFile(const std::string& path, std::string& error) {
  TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  const int err = file.Fd < 0                  ? errno
                  : ::fstat(file.Fd, &st) != 0 ? errno
                  : S_ISDIR(st.st_mode)        ? EISDIR
                                               : 0;
  if (err) error = FileError(path, err);
  return err == 0;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error, int mode) {
  if (path == "-") {
    if (const int err = WriteAll(1, bytes)) {
      error = FileError("standard output", err);
      return false;
    }
    return true;
  }
  // A folder given as the file would otherwise only fail at the rename,
  // after the whole write.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = FileError(path, EISDIR);
    return false;
  }
  const std::string temp = path + ".writing." + std::to_string(::getpid());
  int err = 0;
  {
    TFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.Fd < 0) {
      error = FileError(path, errno);
      return false;
    }
    err = WriteAll(out.Fd, bytes);
    if (!err && mode >= 0 && ::fchmod(out.Fd, static_cast<mode_t>(mode)) != 0) err = errno;
    if (::close(out.Fd) != 0 && !err) err = errno;
    out.Fd = -1;
  }
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    error = FileError(path, err);
    return false;
  }
  return true;
}
