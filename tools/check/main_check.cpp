// quillet-check BOOK: validates a book container and tells what it holds.
#include <iostream>
#include <new>
#include <stdexcept>

#include "base/book_error.h"
#include "book/book_file.h"
#include "tools/check/check.h"
#include "tools/common/toolinfo.h"

namespace {

const char* const ProgramName = "quillet-check";
const char* const Usage =
    "usage: quillet-check BOOK\n"
    "\n"
    "Validates the book container BOOK (or the book bound into a reader; - reads\n"
    "standard input) without trusting any of it and prints a summary (pages, the\n"
    "views the reader shows, pictures, anchors, styles, links) and every problem\n"
    "found, each with where it is: lengths, counts and offsets that do not fit,\n"
    "style and picture numbers outside their tables, anchors outside the book,\n"
    "links to no anchor or with a scheme other than http, https and mailto,\n"
    "style records the reader would merge, and what the reader's own loader\n"
    "refuses.\n"
    "\n"
    "  -q, --quiet   only the problems, one a line, no summary\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 clean, 1 problems found (or BOOK cannot be read), 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  const int status =
      ReadToolCommandLine(argc, argv, {{"quiet", 'q', false}}, ProgramName, Usage, line);
  if (status >= 0) return status;
  std::string book;
  if (const int bad = OneOperand(line, "BOOK", ProgramName, Usage, book); bad >= 0) return bad;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (ReadWholeFile(book, bytes, error) && IsBareReader(bytes))
    error = book + ": " + NoBookBoundReason;
  if (!error.empty()) {
    std::cerr << ProgramName << ": " << error << "\n";
    return ExitFailed;
  }
  // The bound book's trailer is checked with the rest (a broken one is a
  // problem found), so the reader's file is given whole. The check answers
  // memory running out as a problem of its own; this is for what is left
  // (the report itself), so that no book ends in an abort.
  try {
    const TCheckReport report = CheckBook(bytes);
    if (!line.Has("quiet"))
      std::cout << FormatReport(book, report);
    else
      for (const TCheckProblem& p : report.Problems)
        std::cout << "problem: " << p.Where << ": " << p.What << "\n";
    return report.Clean() ? ExitClean : ExitFailed;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {}
  bytes = {};
  std::cout << std::flush;
  std::cerr << ProgramName << ": " << book << ": " << NotEnoughMemoryTo("check it") << "\n";
  return ExitFailed;
}
