#include "app/reader/reader_usage.h"

std::string ReaderUsage(const std::string& name) {
  const TUsagePlaces& places = SystemUsagePlaces();
  return "usage: " + name +
         " [BOOK]\n"
         "\n"
         "Shows the book bound into this program in a borderless window the size of\n"
         "the book's spread, with hidden controls that fade in under the mouse:\n"
         "page corners at the bottom, About, print and back buttons at the top left,\n"
         "close and minimise at the top right, a page slider down the right edge.\n"
         "Drag the window by any empty spot of the page. The bare reader\n"
         "(quillet-reader) carries no book and looks for book.bin in " +
         places.BookFolders +
         "\n"
         "BOOK, a book file named on the command line (a book container, or a reader\n"
         "with a book bound into it; - reads standard input), is shown instead: an\n"
         "author's preview of a book before it is bound. It keeps its own last page.\n"
         "\n"
         "Keys: Enter or Down turns forward, Up back, Space forward at most once in\n"
         "ten seconds, Backspace returns from a link, Escape minimises, V shows the\n"
         "build date, F4 ends the program.\n"
         "\n" +
         places.Settings +
         "\n"
         "  --help      this text\n"
         "  --version   the version\n"
         "\n"
         "Exit status: 0 closed, also when " +
         places.Ending + "cannot be opened or no window can be shown, 2 bad usage.\n";
}
