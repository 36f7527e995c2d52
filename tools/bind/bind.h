// quillet-bind's work: puts a book into a copy of the bare reader
// (book/book_source.h: the book is appended to the executable, found again by
// its trailer), so that the result runs on its own and needs no compiler.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class TStyleTable;

// Which reader a book is bound into: the Linux one, or the Windows one
// (cross-built, the same payload after its PE image).
enum class TBindTarget { Linux, Windows };

// The bare reader to bind into when none is named: quillet-reader beside the
// running program (an installed prefix), else ../app/quillet-reader (the
// build tree); for Windows quillet-reader.exe beside it, in ../share/quillet
// (installed) or in ../app (the build tree). Empty when none exists.
std::string DefaultReaderPath(TBindTarget target = TBindTarget::Linux);

// A face a book draws text with: a style's face or the message window's.
struct TWantedFace {
  std::string Family;  // code page 1252, as the styles name it
  bool Bold = false, Italic = false;
  bool operator<(const TWantedFace& o) const {
    return std::tie(Family, Bold, Italic) < std::tie(o.Family, o.Bold, o.Italic);
  }
};

// The faces of a book's styles (every style naming a face, whatever its
// kind) and the message window's, each once.
std::vector<TWantedFace> FacesOfStyles(const TStyleTable& styles);

// The fonts section for these faces: each face's font file as the system's
// font configuration finds it, each file once. A face the configuration does
// not have (it would only answer with its default face) is left out and
// gets a line in warnings, naming it; the reader then uses the system's font
// for it.
std::vector<uint8_t> CollectFonts(const std::vector<TWantedFace>& faces,
                                  std::vector<std::string>& warnings);

// Reads the book, makes sure the reader can load it (the loader's own
// checks), and writes outPath: the reader at readerPath carrying the book and
// the font files of its faces, executable. Warnings (faces not found) go to
// warnings. Throws std::runtime_error saying what failed.
void BindBookFile(const std::string& bookPath, const std::string& readerPath,
                  const std::string& outPath, std::vector<std::string>& warnings,
                  TBindTarget target = TBindTarget::Linux);
