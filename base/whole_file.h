// Whole files in and out for the programs' command lines: "-" stands for
// standard input or standard output, and a failure is told as "PATH: reason"
// with the system's reason ("No such file or directory", "Is a directory",
// "Permission denied").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// "PATH: reason" for the error number err.
std::string FileError(const std::string& path, int err);

// Reads the whole file at path ("-": standard input to its end). False with
// error set ("PATH: reason") when it cannot be read; a folder is refused as
// such rather than read as empty, and a file (or a device, a pipe) that
// goes on past maxBytes as "File too large" rather than read for ever.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   std::size_t maxBytes = std::size_t{1} << 31);

// Whether the file at path can be opened for reading and is no folder; false
// with error set ("PATH: reason") otherwise.
bool ReadableFile(const std::string& path, std::string& error);

// Writes bytes to path through a temporary file beside it, renamed over it,
// so that a failed write never leaves half a file ("-": standard output).
// mode >= 0: the file's permissions exactly (umask not applied); else the
// usual 0666 less the umask. False with error set ("PATH: reason", the
// temporary file never named) on failure.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error, int mode = -1);
