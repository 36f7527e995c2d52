// quillet-drive BOOK SCRIPT: the reader on the headless backend, driven by a
// script (a file, or - for standard input). BOOK is used as if it were bound
// into the program. Exit status: the reader's (0, or 1 for a book that
// cannot be used), or 2 for a usage error or a script line that does not
// parse.
#include <fstream>
#include <iostream>
#include <string>

#include "app/reader/reader.h"
#include "app/drive/driver.h"
#include "book/book_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quillet-drive BOOK SCRIPT   (SCRIPT a file, or - for standard input)\n";
    return 2;
  }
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
