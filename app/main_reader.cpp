// quillet-reader: the reader on the desktop (SDL backend). Bound to a book it
// shows that book; otherwise it looks for one (book/book_source.h). A book
// file named on the command line is shown instead. The bound copy is
// installed as quillet; both answer --help and --version.
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/reader/reader.h"
#include "base/command_line.h"
#include "base/parallel.h"
#include "book/book_file.h"
#include "book/book_source.h"

namespace {

// Also the source of the manual pages of quillet and quillet-reader
// (scripts/help_to_man.py). NAME stands for the program's name.
const char* const Usage =
    "usage: NAME [BOOK]\n"
    "\n"
    "Shows the book bound into this program in a borderless window the size of\n"
    "the book's spread, with hidden controls that fade in under the mouse:\n"
    "page corners at the bottom, About, print and back buttons at the top left,\n"
    "close and minimise at the top right, a page slider down the right edge.\n"
    "Drag the window by any empty spot of the page. The bare reader\n"
    "(quillet-reader) carries no book and looks for book.bin in the current\n"
    "folder, then in $XDG_DATA_HOME/quillet (else ~/.local/share/quillet).\n"
    "\n"
    "BOOK, a book file named on the command line (a book container, or a reader\n"
    "with a book bound into it; - reads standard input), is shown instead: an\n"
    "author's preview of a book before it is bound. It keeps its own last page.\n"
    "\n"
    "Keys: Enter or Down turns forward, Up back, Space forward at most once in\n"
    "ten seconds, Backspace returns from a link, Escape minimises, V shows the\n"
    "build date, F4 ends the program.\n"
    "\n"
    "The last page viewed of each book and whether the first-start greeting has\n"
    "been shown are kept in $XDG_CONFIG_HOME/quillet/settings.db (else\n"
    "~/.config/quillet/settings.db). On a high-resolution desktop (GDK_SCALE,\n"
    "Xft.dpi of 144 or more, or the display's own scale) every pixel is shown\n"
    "as an exact block of n x n; QUILLET_SCALE=n chooses n (1 to 8) instead.\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "\n"
    "Exit status: 0 closed, also when the session ends under the reader\n"
    "(SIGTERM, SIGHUP, the display lost: the page is stored first), 1 the book\n"
    "cannot be opened or no window can be shown, 2 bad usage.\n";

// The program's name: quillet with a book bound into it (whatever its file
// is called), quillet-reader without.
std::string ProgramName() {
  try {
    if (OpenOwnBoundBook()) return "quillet";
  } catch (const std::exception&) {
    return "quillet";  // a broken trailer: a bound reader still
  }
  return "quillet-reader";
}

// The book named on the command line as the override; "" or the problem.
std::string UseBookFile(const std::string& path) {
  if (path != "-") {
    const std::string problem = BookFileProblem(path);
    if (problem.empty()) SetBookOverride(path);
    return problem;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadBookFile(path, bytes, error)) return error;
  SetBookOverrideBytes(std::move(bytes));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = ProgramName();
  std::string usage = Usage;
  usage.replace(usage.find("NAME"), 4, name);
  TCommandLine line;
  const int status = ReadCommandLine(argc, argv, {}, name, QUILLET_VERSION, usage, line);
  if (status >= 0) return status;
  if (line.Operands.size() > 1) return UsageError(name, "one BOOK only", usage);
  if (!line.Operands.empty()) {
    if (const std::string problem = UseBookFile(line.Operands[0]); !problem.empty()) {
      std::cerr << name << ": " << problem << "\n";
      return 1;
    }
  }
  // The threads that decode the book's pictures are made while the window
  // is: the load then finds them ready (or makes them, with no thread to
  // spare for this).
  try {
    std::thread(StartWorkers).detach();
  } catch (const std::system_error&) {
  }
  return RunReader();
}
