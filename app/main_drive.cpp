// quillet-drive BOOK SCRIPT: the reader on the headless backend, driven by a
// script (a file, or - for standard input). BOOK is used as if it were bound
// into the program. Exit status: the reader's (0, or 1 for a book that
// cannot be used), or 2 for a usage error or a script line that does not
// parse.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>

#include "app/drive/driver.h"
#include "app/reader/reader.h"
#include "base/command_line.h"
#include "base/whole_file.h"
#include "book/book_file.h"
#include "book/book_source.h"

namespace {

// Also the source of the manual page (scripts/help_to_man.py).
const char* const Usage =
    "usage: quillet-drive BOOK SCRIPT\n"
    "\n"
    "Runs the reader on a virtual 1024 x 768 screen with a virtual pointer,\n"
    "keyboard and clock, fed by SCRIPT (a file, or - for standard input), one\n"
    "command per line: screen W H, key VK, keydown VK, keyup VK, move X Y,\n"
    "press X Y [left|right], release X Y [left|right], click X Y, dblclick X Y,\n"
    "wait MS, shot FILE.png, shot-message FILE.png, state. Blank lines and\n"
    "lines starting with # are skipped. BOOK (a book container, or a reader with\n"
    "a book bound into it; - reads standard input) is shown as if it were bound\n"
    "into the program. The\n"
    "usual settings store is used: set XDG_CONFIG_HOME to a scratch folder for\n"
    "a run that must not touch yours (a first run there shows the greeting).\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: the reader's when it ends (0, or 1 when the book cannot be\n"
    "used, or BOOK cannot be read), 0 when the script ends first, 2 bad usage, a\n"
    "SCRIPT that cannot be read or a script line that does not parse.\n";

const char* const ProgramName = "quillet-drive";

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  const int status = ReadCommandLine(argc, argv, {}, ProgramName, QUILLET_VERSION, Usage, line);
  if (status >= 0) return status;
  if (line.Operands.size() != 2) return UsageError(ProgramName, "needs BOOK and SCRIPT", Usage);
  const std::string book = line.Operands[0], script = line.Operands[1];
  if (book == "-" && script == "-")
    return UsageError(ProgramName, "BOOK and SCRIPT cannot both be standard input", Usage);
  // A script file is read as the reader goes (so is standard input, line by
  // line); one that cannot be read is refused at once, with its reason.
  std::ifstream file;
  std::string error;
  if (script != "-") {
    if (ReadableFile(script, error)) file.open(script);
    if (!file.is_open()) {
      std::cerr << ProgramName << ": " << (error.empty() ? FileError(script, errno) : error)
                << "\n";
      return 2;
    }
  }
  if (book == "-") {
    std::vector<std::uint8_t> bytes;
    if (!ReadBookFile(book, bytes, error)) {
      std::cerr << ProgramName << ": " << error << "\n";
      return 1;
    }
    SetBookOverrideBytes(std::move(bytes));
  } else if (const std::string problem = BookFileProblem(book); !problem.empty()) {
    std::cerr << ProgramName << ": " << problem << "\n";
    return 1;
  } else {
    SetBookOverride(book);
  }
  TDriver driver(script == "-" ? std::cin : file, std::cout, std::cerr);
  if (!driver.Preamble()) return 2;
  driver.Install();
  const int ended = RunReader();
  std::cout.flush();
  return ended;
}
