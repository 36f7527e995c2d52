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
//   style 5          the body font (kind Space): spaces (code 32; code 31
//                    where a page reference needs the font selected but no
//                    space may stretch) and page-reference numbers
//   styles 6-        one per link target and kind, in order of first use
// Lines are broken into the text column; justified lines store their natural
// width with alignment 3, so that the reader's SpreadSpaces takes them to the
// column edge, and the last line of a paragraph is left-aligned. Lines are
// stacked down the page while their bottom stays above the bottom margin,
// as DrawPageLines draws them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/bookwriter/bookwriter.h"
#include "tools/make/markup.h"

struct TCompileOptions {
  // Called now and then with blocks done, blocks in all, and a short note.
  std::function<void(long done, long total, const std::string& note)> Progress;
};

inline constexpr std::uint16_t kCoverImage = 0;
inline constexpr std::uint16_t kFirstDigitImage = 1;
inline constexpr std::uint16_t kBodyStyle = 5;

// Lays the document out. Throws TSourceError for anything in the source the
// book cannot hold (a missing anchor, a picture too large for the page, ...).
BookSpec TypesetBook(const TDocument& doc, const TCompileOptions& options = TCompileOptions());

// Parses, lays out and writes the container of a source file.
std::vector<std::uint8_t> CompileBookFile(const std::string& sourcePath,
                                          const TCompileOptions& options = TCompileOptions());

// True for the outside-link schemes a book may use: http, https, mailto.
bool AllowedOutsideLink(const std::string& link);
