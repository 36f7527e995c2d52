// A path given on a command line where a book is expected: a book container,
// or a reader with a book bound into it (book/book_source.h), or "-" for
// standard input. What can go wrong is told as "PATH: reason": the system's
// reason, or that the file is a reader that carries no book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The reason given for a bare reader where a book is expected.
inline constexpr const char* NoBookBoundReason = "this is a reader with no book bound into it";

// True for an executable program (ELF) without a bound book's trailer. A
// broken trailer is not bare: the loader tells what is wrong with it.
bool IsBareReader(const std::vector<std::uint8_t>& bytes);

// "" when the file at path can be opened as a book (read only at its head and
// tail), else "PATH: reason": missing, a folder, unreadable, a bare reader.
std::string BookFileProblem(const std::string& path);

// Reads the book at path ("-": standard input) into bytes: a container as it
// is, a bound reader's book alone (so that a bound reader stands for its
// book). False with error set ("PATH: reason") as BookFileProblem says, or
// for a broken trailer.
bool ReadBookFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);
