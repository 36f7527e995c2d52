// quillet-reader: the reader on the desktop (SDL backend). Bound to a book it
// shows that book; otherwise it looks for one (book/book_source.h). The bound
// copy is installed as quillet; both answer --help and --version.
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

#include "app/reader/reader.h"
#include "base/parallel.h"

namespace {

// Also the source of the manual pages of quillet and quillet-reader
// (scripts/help_to_man.py).
const char* const kUsage =
    "usage: quillet [--help | --version]\n"
    "\n"
    "Shows the book bound into this program in a borderless window the size of\n"
    "the book's spread, with hidden controls that fade in under the mouse:\n"
    "page corners at the bottom, About, print and back buttons at the top left,\n"
    "close and minimise at the top right, a page slider down the right edge.\n"
    "Drag the window by any empty spot of the page. The bare reader\n"
    "(quillet-reader) carries no book and looks for book.bin in the current\n"
    "folder, then in $XDG_DATA_HOME/quillet (else ~/.local/share/quillet).\n"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::cout << "quillet " QUILLET_VERSION "\n";
    return 0;
  }
  if (argc > 1) {
    std::cerr << "quillet: takes no arguments but --help or --version\n";
    return 2;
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
