// The operating-system half of the streams: the disk file and the directory
// search behind FileExists.
#include "base/disk_file.h"
#include "base/posix_files.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>  // _findfirst: the C runtime's directory search
#else
#include <glob.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

int OpenHandle(const std::string& name, int flags) {
  int fd;
  // A signal can interrupt the open before it completes, so EINTR means try again. The mode 0644
  // matters only when flags holds O_CREAT.
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

#ifndef _WIN32
// glob() also knows [...] classes and backslash escapes; a directory search
// only knows * and ?, so those two are escaped.
std::string GlobPattern(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

#endif

}  // namespace

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  if (!HasWildcards(name)) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
  }
#ifdef _WIN32
  _finddata_t d;
  const intptr_t h = ::_findfirst(name.c_str(), &d);
  if (h != -1) ::_findclose(h);
  return h != -1;
#else
  glob_t g{};
  int rc = ::glob(GlobPattern(name).c_str(), GLOB_NOSORT, nullptr, &g);
  bool found = rc == 0 && g.gl_pathc > 0;
  ::globfree(&g);
  return found;
#endif
}

// ---- TDiskFile --------------------------------------------------------------

std::unique_ptr<TDiskFile> TDiskFile::CreateNew(const std::string& name) {
  // The result is never null, even when the open failed: the object then holds handle -1, and
  // IsOpen tells the caller.
  return std::unique_ptr<TDiskFile>(new TDiskFile(OpenHandle(name, O_RDWR | O_CREAT | O_TRUNC)));
}

std::unique_ptr<TDiskFile> TDiskFile::OpenOrCreate(const std::string& name) {
  if (!FileExists(name)) return CreateNew(name);
  return std::unique_ptr<TDiskFile>(new TDiskFile(OpenHandle(name, O_RDWR)));
}

std::unique_ptr<TDiskFile> TDiskFile::OpenForReading(const std::string& name) {
  // Non-blocking so that a named pipe cannot stall the open; anything but a
  // regular file is refused.
  int fd = OpenHandle(name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
#ifndef _WIN32
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  auto file = std::unique_ptr<TDiskFile>(new TDiskFile(fd));
  file->ReadOnly = true;
  return file;
}

TDiskFile::~TDiskFile() {
  if (Handle >= 0) ::close(Handle);
}

int32_t TDiskFile::Size() {
  struct stat st;
  if (Handle < 0 || ::fstat(Handle, &st) != 0) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

void TDiskFile::SetSize(int32_t n) {
  if (Handle < 0 || ReadOnly) return;
  int32_t size = Size();
  if (n > size || n < 0) return;  // never extends the file
  if (n < size) {
    // Moving to the new end first leaves no position beyond it once the file is cut. Cutting 100
    // bytes to 40 ends at position 40, even if it stood at 10.
    Seek(n);
    if (::ftruncate(Handle, n) != 0) return;
  }
  // Matters when n equals the size: a position sought to 120 in a 100-byte file comes back to 100.
  TFile::SetSize(n);
}

int32_t TDiskFile::Position() {
  if (Handle < 0) return 0;
  // A move by 0 only reports the system's own file offset; no copy is kept here, so Read, Write
  // and Seek cannot get out of step with it.
  off_t pos = ::lseek(Handle, 0, SEEK_CUR);
  if (pos < 0) return 0;
  return pos > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pos);
}

void TDiskFile::Seek(int32_t n) {
  if (Handle >= 0 && n >= 0) ::lseek(Handle, n, SEEK_SET);
}

void TDiskFile::Write(const void* buffer, int32_t count) {
  if (Handle < 0 || ReadOnly || count <= 0) return;
  auto* p = static_cast<const char*>(buffer);
  while (count > 0) {
    ssize_t n = ::write(Handle, p, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    // write may take only part of the bytes, hence the loop. Any other error ends it, with the
    // position after the bytes already written.
    if (n <= 0) return;
    p += n;
    count -= static_cast<int32_t>(n);
  }
}

int32_t TDiskFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t got = 0;
  auto* p = static_cast<char*>(buffer);
  while (Handle >= 0 && got < count) {
    ssize_t n = ::read(Handle, p + got, static_cast<size_t>(count - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int32_t>(n);
  }
  // Set at end of file, on an error and for a handle of -1 alike. The rest of the buffer is left
  // as it was, and the position has moved by got bytes only.
  if (got < count) Short = true;
  return got;
}
