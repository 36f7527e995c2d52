// Where the book comes from.
//
// Linux executables carry no resources, so a book travels inside the reader
// executable as a payload appended to the file:
//
//   [reader executable][zero padding to a multiple of 4096][book container]
//   [trailer: u64 offset of the book, u64 length of the book, 16-byte magic]
//
// all little-endian, the trailer being the file's last 32 bytes and the magic
// "QUILLET-BOOK-v1\n". The ELF loader ignores bytes past the program's
// segments, so binding needs no compiler: BindBook copies an already built
// reader, drops a book bound earlier (if any), pads, appends the book and
// writes the trailer. Binding must be the last step: strip(1) and similar
// tools drop the payload.
//
// The reader finds its book by reading the trailer from the tail of
// /proc/self/exe and maps the book's bytes read-only (mmap); the book is read
// in place through a TPtrFile over that mapping, without a copy. The mapping
// lives as long as the stream (the book keeps it for its whole life).
//
// Order, the first that applies:
//   1. the override, when a tool or test has set one (SetBookOverride...),
//      used as if it were bound;
//   2. the book bound into the running executable;
//   3. "book.bin" in the current directory;
//   4. the per-user file FallbackBookPath():
//      $XDG_DATA_HOME/quillet/book.bin when XDG_DATA_HOME is set to an
//      absolute path, else $HOME/.local/share/quillet/book.bin.
// Files are opened read-only: reading a book never creates or changes a file.
// An executable whose trailer is present but broken is an error (BookError),
// not a reason to fall back to another book.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFile;

inline constexpr int BoundTrailerSize = 32;
inline constexpr char BoundBookMagic[17] = "QUILLET-BOOK-v1\n";  // 16 bytes used
inline constexpr uint64_t BoundBookAlignment = 4096;

struct TBoundTrailer {
  uint64_t Offset = 0;  // of the book's first byte in the executable file
  uint64_t Length = 0;  // of the book in bytes
};

// Decodes the last BoundTrailerSize bytes of a file of fileSize bytes. False
// when the magic is absent (nothing is bound). Throws BookError when the
// magic is there but the offset and length do not describe bytes of the file
// before the trailer, or the book is longer than a stream can address.
bool ParseBoundTrailer(const uint8_t* trailer, uint64_t fileSize, TBoundTrailer& result);
// The 32 trailer bytes for a book of length bytes at offset.
std::vector<uint8_t> MakeBoundTrailer(uint64_t offset, uint64_t length);

// The bound book of the executable at path, mapped read-only, or null when
// nothing is bound (or the file cannot be read). Throws BookError for a
// broken trailer.
std::unique_ptr<TFile> OpenBoundBook(const std::string& executablePath);
// Same for the running program (/proc/self/exe).
std::unique_ptr<TFile> OpenOwnBoundBook();

// Writes outPath: the reader at readerPath (without any book bound into it
// before) with book bound into it; the file is made executable like the
// reader. outPath may be readerPath: the new file is written next to it and
// renamed over it. Throws std::runtime_error when a file cannot be read or
// written, or the book is empty or too long (more than 2 GiB - 1).
void BindBook(const std::string& readerPath, const std::vector<uint8_t>& book,
              const std::string& outPath);

// The per-user fallback book file (see above); empty when neither
// XDG_DATA_HOME nor HOME gives a usable directory.
std::string FallbackBookPath();

// Tools (quillet-drive, quillet-render) and tests: use this file, or these
// bytes, as if the book were bound into the program. The file is opened
// read-only when the book is loaded, not now; a reader executable with a
// bound book stands for that book. Clearing goes back to the normal order.
void SetBookOverride(const std::string& path);
void SetBookOverrideBytes(std::vector<uint8_t> bytes);
void ClearBookOverride();

struct TBookOrigin {
  std::unique_ptr<TFile> File;  // null: no book anywhere
  std::string Where;            // what the book is ("bound book", a path), or
                                // when File is null, what was looked for
};

// Opens the book in the order above. Throws BookError only for a broken
// bound-book trailer, and for an override file that cannot be opened.
TBookOrigin OpenBookSource();
