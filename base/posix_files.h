// The few POSIX file calls and flags the C runtime of Windows lacks, for the
// files that open, read and write with descriptors (the Windows reader is
// built from the same sources). Nothing on Linux.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Bytes as they are (no line-end translation) and not inherited; there is
// no non-blocking open, and no named pipe a plain open could stall on.
inline constexpr int O_CLOEXEC = O_BINARY | O_NOINHERIT;
inline constexpr int O_NONBLOCK = 0;

// A read at an offset. Unlike POSIX it moves the descriptor's position,
// which none of the callers rely on.
inline long pread(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_read(fd, buffer, static_cast<unsigned>(count));
}

// Files have no mode bits to set.
inline int fchmod(int, int) { return 0; }
#endif
