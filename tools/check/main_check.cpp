// quillet-check BOOK: validates a book container and tells what it holds.
#include <iostream>
#include <new>
#include <stdexcept>

#include "base/book_error.h"

#include "tools/check/check.h"
#include "tools/common/toolinfo.h"

namespace {

const char* const kName = "quillet-check";
const char* const kUsage =
    "usage: quillet-check BOOK\n"
    "\n"
    "Validates the book container BOOK without trusting any of it and prints a\n"
    "summary (pages, the views the reader shows, pictures, anchors, styles,\n"
    "links) and every problem found, each with where it is: lengths, counts and\n"
    "offsets that do not fit, style and picture numbers outside their tables,\n"
    "anchors outside the book, links to no anchor or with a scheme other than\n"
    "http, https and mailto, style records the reader would merge, and what the\n"
    "reader's own loader refuses.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 clean, 1 problems found (or BOOK cannot be read), 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (AnswerHelpOrVersion(args, kName, kUsage)) return ExitClean;
  std::string book;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '-') return UsageError(kName, "unknown option " + a, kUsage);
    if (!book.empty()) return UsageError(kName, "one BOOK only", kUsage);
    book = a;
  }
  if (book.empty()) return UsageError(kName, "no BOOK given", kUsage);
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadWholeFile(book, bytes, error)) {
    std::cerr << kName << ": " << error << "\n";
    return ExitFailed;
  }
  // The check answers memory running out as a problem of its own; this is
  // for what is left (the report itself), so that no book ends in an abort.
  try {
    const TCheckReport report = CheckBook(bytes);
    std::cout << FormatReport(book, report);
    return report.Clean() ? ExitClean : ExitFailed;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  bytes = {};
  std::cout << std::flush;
  std::cerr << kName << ": " << book << ": " << NotEnoughMemoryTo("check it") << "\n";
  return ExitFailed;
}
