// The book compiler's layout: turns a parsed source into a book laid out as
// the reader expects it (book/loader.h for the container, layout/ for
// pages, lines and items).
//
// What the reader gets:
//   image 0          the cover (placed at the page origin by its code 0), or
//                    an unused key-coloured pixel when the book has none
//   images 1-10      the digits 0-9 of the page numbers (FirstDigitImage 1)
//   image 11         the background tile, when the book has one
//   then             every other picture in order of first use: words (kind
//                    Gif, text on the transparent colour, each distinct word
//                    stored once), heading lines and pictures (kind Char,
//                    drawn over the very background they will cover, so that
//                    the opaque copy is seamless)
//   style 5          the body font (kind Space): spaces (code 32)
//   styles 6-        one per link target and kind, in order of first use:
//                    linked pictures and the spaces inside a link (the body
//                    font with the link, so that a link's area has no holes)
// Page references are drawn by the compiler, which knows the pages: linked
// pictures of the digits, exactly as wide as the number (in a \fill line,
// the digits end at the column's edge). Paragraphs are broken over the whole
// paragraph (tools/make/linebreak.h) with hyphenation (tools/make/hyphenate.h);
// body lines sit on a baseline grid of one body line, so that facing pages
// line up; pages break with at least two lines of a paragraph on each side,
// never after a heading, and never before a short link back that ends a
// chapter.
// Justified lines store their natural
// width with alignment 3, so that the reader's SpreadSpaces takes them to the
// column edge, and the last line of a paragraph is left-aligned. Lines are
// stacked down the page while their bottom stays above the bottom margin,
// as DrawPageLines draws them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/bookwriter/bookwriter.h"
#include "tools/make/markup.h"

class TShapeMemo;  // tools/make/shape_memo.h

// How well the book is set, for the compiler's summary.
struct TLayoutSummary {
  int Pages = 0;
  int Pictures = 0;
  int JustifiedLines = 0;   // justified lines with spaces to stretch
  int WithinLoose = 0;      // of those, lines with every gap within LooseGap
  double LargestGap = 1.0;  // the widest gap of any justified line, in natural spaces
  int LargestGapPage = -1;
  int HyphenatedLines = 0;
  int TurningHyphens = 0;   // pages that turn whose last line ends in a hyphen
  std::string Hyphenation;  // the patterns used, or why none
  // Faces found for characters the book's faces lack, and how many
  // characters of the text each draws, most first.
  std::vector<std::pair<std::string, int>> Fallbacks;
  // The page with the least of its text area used, chapter ends (the last
  // page before a \pagebreak or the end) apart; -1 when there is none.
  int EmptiestPage = -1;
  double EmptiestFill = 1.0;  // share of the text area used, 0..1
  int EmptiestChapterEnd = -1;
  double ChapterEndFill = 1.0;
};

inline constexpr double LooseGap = 1.6;  // the gap a well-set line keeps within
inline constexpr double WorstGap = 2.5;  // the gap no line may exceed

// Where a line of the source's blocks landed (for checking the page breaks).
struct TPlacedLine {
  int Page = 0;
  int Block = -1;           // index into TDocument::Blocks
  int Line = 0, Lines = 1;  // the line's place among its block's lines
  bool Heading = false;
  bool KeepWithNext = false;
};

struct TCompileOptions {
  // Called now and then with blocks done, blocks in all, and a short note.
  std::function<void(long done, long total, const std::string& note)> Progress;
  // Filled with the summary when given.
  TLayoutSummary* Summary = nullptr;
  // Filled with every line but gaps, in page order, when given.
  std::vector<TPlacedLine>* Placed = nullptr;
  // The streams the book will be written with, when known: word pictures
  // are then compressed with them on other cores while the book is set
  // (ImageSpec::Encoded), which the writer takes as they are.
  const StreamOptions* Streams = nullptr;
  // Runs shaped for books set before, kept for the next (the book is the
  // same with or without): for a caller setting many books in one process.
  TShapeMemo* Shapes = nullptr;
  // Filled with the source's warnings ("FILE:LINE: warning: ..."), when given.
  std::vector<std::string>* Warnings = nullptr;
};

// The summary as the compiler prints it: a few lines, each ending in \n.
std::string FormatSummary(const TLayoutSummary& s);

inline constexpr std::uint16_t CoverImage = 0;
inline constexpr std::uint16_t FirstDigitPicture = 1;
inline constexpr std::uint16_t BodyStyle = 5;

// Lays the document out. Throws TSourceError for anything in the source the
// book cannot hold (a missing anchor, a picture too large for the page, ...).
BookSpec TypesetBook(const TDocument& doc, const TCompileOptions& options = TCompileOptions());

// Parses, lays out and writes the container of a source file.
std::vector<std::uint8_t> CompileBookFile(const std::string& sourcePath,
                                          const TCompileOptions& options = TCompileOptions());
// The same for a source's text, named file in its errors, its pictures
// found in folder.
std::vector<std::uint8_t> CompileBookText(const std::string& text, const std::string& file,
                                          const std::string& folder,
                                          const TCompileOptions& options = TCompileOptions());
