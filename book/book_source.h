// Where the book comes from.
//
// Linux executables carry no resources, so a book travels inside the reader
// executable as a payload appended to the file. Two layouts, told apart by
// the magic in the file's last 16 bytes (all numbers little-endian u64):
//
//   v1: [reader][zero padding to a multiple of 4096][book]
//       [book offset, book length, "QUILLET-BOOK-v1\n"]               32 bytes
//   v2: [reader][zero padding to a multiple of 4096][book][fonts]
//       [book offset, book length, fonts offset, fonts length,
//        "QUILLET-BOOK-v2\n"]                                         48 bytes
//
// The fonts section (book/carried_fonts.h) holds the font files of the faces
// the book names, so that it reads the same on machines without them.
// quillet-bind writes v2 when it has fonts to carry, v1 otherwise; both are
// read. The ELF loader ignores bytes past the program's segments, so binding
// needs no compiler: BindBook copies an already built reader, drops a book
// bound earlier (if any), pads, appends the book (and fonts) and writes the
// trailer. Binding must be the last step: strip(1) and similar tools drop the
// payload.
//
// The reader finds its book by reading the trailer from the tail of
// /proc/self/exe and maps the book's bytes read-only (mmap); the book is read
// in place through a TPtrFile over that mapping, without a copy. The mapping
// lives as long as the stream (the book keeps it for its whole life). The
// fonts section is mapped for the rest of the process.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFile;

inline constexpr int BoundTrailerSize = 32;                      // v1
inline constexpr int BoundTrailerSizeV2 = 48;                    // v2, with fonts
inline constexpr int BoundTrailerMaxSize = 48;                   // what a reader reads from the end
inline constexpr char BoundBookMagic[17] = "QUILLET-BOOK-v1\n";  // 16 bytes used
inline constexpr char BoundBookMagicV2[17] = "QUILLET-BOOK-v2\n";
inline constexpr uint64_t BoundBookAlignment = 4096;

struct TBoundTrailer {
  uint64_t Offset = 0;                        // of the book's first byte in the executable file
  uint64_t Length = 0;                        // of the book in bytes
  uint64_t FontsOffset = 0, FontsLength = 0;  // the fonts section; 0, 0 in v1
  int Size = 0;                               // of the trailer itself
};

// Decodes the trailer of a file of fileSize bytes whose last tailSize bytes
// (at most BoundTrailerMaxSize, fewer only in a shorter file) are at tail.
// False when no magic is there (nothing is bound). Throws BookError when the
// magic is there but the offsets and lengths do not describe bytes of the
// file before the trailer (the book, then the fonts right up to the
// trailer), or the book is longer than a stream can address.
bool ParseBoundTrailer(const uint8_t* tail, size_t tailSize, uint64_t fileSize,
                       TBoundTrailer& result);
// Where the bound payload of a program file of fileSize bytes ends: the
// file's end, or, for a signed Windows program, where the certificate table
// that signing appended begins (the table the PE header's security
// directory names, ending the file), less the zero padding of at most 7
// bytes before it. read(offset, into, length) reads bytes of the file,
// false when it cannot (the file's end is then taken).
uint64_t BoundPayloadEnd(const std::function<bool(uint64_t, void*, size_t)>& read,
                         uint64_t fileSize);
// ParseBoundTrailer for a whole file in memory, its trailer found before a
// certificate table as BoundPayloadEnd says.
bool FindBoundTrailer(const uint8_t* bytes, size_t size, TBoundTrailer& result);
// The trailer bytes for a book of length bytes at offset (v1), and for a
// book followed by a fonts section (v2).
std::vector<uint8_t> MakeBoundTrailer(uint64_t offset, uint64_t length);
std::vector<uint8_t> MakeBoundTrailerV2(uint64_t offset, uint64_t length, uint64_t fontsOffset,
                                        uint64_t fontsLength);

// The bound book of the executable at path, mapped read-only, or null when
// nothing is bound (or the file cannot be read). Throws BookError for a
// broken trailer.
std::unique_ptr<TFile> OpenBoundBook(const std::string& executablePath);
// Same for the running program (OwnExecutablePath).
std::unique_ptr<TFile> OpenOwnBoundBook();
// The running program's file: /proc/self/exe, or without /proc the path it
// was started by.
std::string OwnExecutablePath();

// Writes outPath: the reader at readerPath (without any book bound into it
// before) with book bound into it; the file is made executable like the
// reader. outPath may be readerPath: the new file is written next to it and
// renamed over it. Throws std::runtime_error when a file cannot be read or
// written, or the book is empty or too long (more than 2 GiB - 1).
void BindBook(const std::string& readerPath, const std::vector<uint8_t>& book,
              const std::string& outPath);
// The same with a fonts section (book/carried_fonts.h) after the book (v2);
// an empty section binds as above (v1).
void BindBook(const std::string& readerPath, const std::vector<uint8_t>& book,
              const std::vector<uint8_t>& fonts, const std::string& outPath);

// The fonts carried by the reader executable at path, handed to the platform
// (UseCarriedFonts), the section mapped for the rest of the process. Returns
// the number of faces; 0 when nothing or no fonts are bound, or the trailer
// is broken (OpenBoundBook reports that).
int UseBoundFonts(const std::string& executablePath);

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
