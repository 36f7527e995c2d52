// The fonts a bound book carries: the section between the book and the
// trailer of a reader bound by quillet-bind (book/book_source.h), which holds
// the font files of the faces the book's styles and the message window name,
// so that the book reads the same on a machine that lacks them.
//
// Section layout, all integers little-endian:
//   u32 F                          number of font files
//   F x { u64 offset, u64 length } each file's bytes, offset from the
//                                  section's first byte
//   u32 N                          number of faces
//   N x { u8 flags, u32 file, u32 index, u16 n, n bytes name }
//     flags: 1 bold and 2 italic (the style asked for), 4 embolden and
//     8 slant (the file's face lacks that style: drawn thicker / slanted);
//     file: which of the F files; index: the face inside it (collections);
//     name: the family as the styles name it (code page 1252)
//   the files' bytes
// A reader takes the faces listed here before the system's fonts. Entries
// that do not fit the section are skipped, never trusted.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

struct TCarriedFace {
  std::string Family;  // code page 1252, as in the style records
  bool Bold = false, Italic = false;
  bool Embolden = false, Oblique = false;
  uint32_t File = 0;   // index into the section's files
  uint32_t Index = 0;  // face inside the file
};

struct TCarriedFonts {
  std::vector<TCarriedFace> Faces;
  std::vector<std::vector<uint8_t>> Files;
};

// The section's bytes.
std::vector<uint8_t> WriteCarriedFonts(const TCarriedFonts& fonts);

// A face read from a section: its file's bytes stay in the section.
struct TCarriedFaceView {
  TCarriedFace Face;
  const uint8_t* Data = nullptr;
  uint64_t Size = 0;
};

// The faces of a section of length bytes. Faces whose record, name or file
// lies outside the section are left out; a damaged section gives fewer faces
// (or none), never a read outside it. A face listed again (the same family,
// without regard to ASCII letter case, bold and italic) is left out too:
// the first stands, and *repeated (when given) counts the others.
std::vector<TCarriedFaceView> ReadCarriedFonts(const uint8_t* section, uint64_t length,
                                               uint64_t* repeated = nullptr);

// A face's request: the family in ASCII lower case (as the platform looks
// faces up), bold, italic. Faces of one key are repeats.
using TCarriedFaceKey = std::tuple<std::string, bool, bool>;
TCarriedFaceKey CarriedFaceKey(const TCarriedFace& face);

// Makes the platform draw with the faces from now on (plat::UseCarriedFont).
// The section's bytes must stay mapped until the process ends.
void UseCarriedFonts(const std::vector<TCarriedFaceView>& faces);
