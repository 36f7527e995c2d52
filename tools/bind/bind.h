// quillet-bind's work: puts a book into a copy of the bare reader
// (book/book_source.h: the book is appended to the executable, found again by
// its trailer), so that the result runs on its own and needs no compiler.
#pragma once

#include <string>

// The bare reader to bind into when none is named: quillet-reader beside the
// running program (an installed prefix), else ../app/quillet-reader (the
// build tree); empty when neither exists.
std::string DefaultReaderPath();

// Reads the book, makes sure the reader can load it (the loader's own
// checks), and writes outPath: the reader at readerPath carrying the book,
// executable. Throws std::runtime_error saying what failed.
void BindBookFile(const std::string& bookPath, const std::string& readerPath,
                  const std::string& outPath);
