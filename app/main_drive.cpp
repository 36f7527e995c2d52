// quillet-drive BOOK SCRIPT: the reader on the headless backend, driven by a
// script (a file, or - for standard input). BOOK is used as if it were bound
// into the program. Exit status: the reader's (0, or 1 for a book that
// cannot be used), or 2 for a usage error or a script line that does not
// parse.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/reader/reader.h"
#include "app/drive/driver.h"
#include "book/book_source.h"

namespace {

// Also the source of the manual page (scripts/help_to_man.py).
const char* const kUsage =
    "usage: quillet-drive BOOK SCRIPT\n"
    "\n"
    "Runs the reader on a virtual 1024 x 768 screen with a virtual pointer,\n"
    "keyboard and clock, fed by SCRIPT (a file, or - for standard input), one\n"
    "command per line: screen W H, key VK, keydown VK, keyup VK, move X Y,\n"
    "press X Y [left|right], release X Y [left|right], click X Y, dblclick X Y,\n"
    "wait MS, shot FILE.png, shot-message FILE.png, state. Blank lines and\n"
    "lines starting with # are skipped. BOOK (a book container, or a reader with\n"
    "a book bound into it) is shown as if it were bound into the program. The\n"
    "usual settings store is used: set XDG_CONFIG_HOME to a scratch folder for\n"
    "a run that must not touch yours (a first run there shows the greeting).\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: the reader's when it ends (0, or 1 when the book cannot be\n"
    "used), 0 when the script ends first, 2 bad usage or a script line that does\n"
    "not parse.\n";

int UsageError(const std::string& message) {
  std::cerr << "quillet-drive: " << message << "\nusage: quillet-drive BOOK SCRIPT\n"
            << "(quillet-drive --help tells more)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::cout << kUsage;
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::cout << "quillet-drive " QUILLET_VERSION "\n";
      return 0;
    }
  }
  if (argc != 3) return UsageError("needs BOOK and SCRIPT");
  const std::string script = argv[2];
  std::ifstream file;
  if (script != "-") {
    file.open(script);
    if (!file) {
      std::cerr << "quillet-drive: cannot read the script " << script << "\n";
      return 2;
    }
  }
  std::istream& in = script == "-" ? std::cin : file;
  SetBookOverride(argv[1]);
  TDriver driver(in, std::cout, std::cerr);
  if (!driver.Preamble()) return 2;
  driver.Install();
  const int status = RunReader();
  std::cout.flush();
  return status;
}
