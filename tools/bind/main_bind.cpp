// quillet-bind BOOK -o EXECUTABLE [--for linux|windows] [--reader PATH] [--desktop]: a reader that
// carries BOOK, and with --desktop its entry in the application menu;
// quillet-bind --remove-desktop BOOK takes that entry away.
#include <iostream>

#include "tools/bind/bind.h"
#include "tools/bind/desktop_entry.h"
#include "tools/common/toolinfo.h"

namespace {

const char* const ProgramName = "quillet-bind";
const char* const Usage =
    "usage: quillet-bind BOOK -o EXECUTABLE [--for linux|windows] [--reader PATH] [--desktop] | "
    "--remove-desktop BOOK\n"
    "\n"
    "Writes EXECUTABLE: a copy of the bare reader carrying the book container\n"
    "BOOK, which it shows when started (no book.bin needed, no compiler used).\n"
    "BOOK may be a reader with a book bound into it (its book is taken), or -\n"
    "for standard input. A book bound into the reader before is replaced. The book is checked "
    "with\n"
    "the reader's own loader first; a book it cannot open is not bound.\n"
    "The font files of the faces the book's styles and the reader's message\n"
    "window name are found through fontconfig and carried along, so that the\n"
    "book looks the same on machines without them; a face that is not\n"
    "installed here is a warning, and the reader uses the system's fonts for it.\n"
    "Bind last: strip(1) drops the book.\n"
    "\n"
    "  -o, --output EXECUTABLE  the reader to write (made executable; -\n"
    "                           writes standard output)\n"
    "  --for linux|windows      the system the book is for [linux]: windows\n"
    "                           binds it into the Windows reader, giving one\n"
    "                           .exe that needs nothing installed\n"
    "  --reader PATH            the bare reader to start from (default:\n"
    "                           quillet-reader beside this program, or\n"
    "                           ../app/quillet-reader in the build tree; for\n"
    "                           windows quillet-reader.exe beside it, in\n"
    "                           ../share/quillet or in ../app)\n"
    "  --desktop                also put the book in the application menu: a\n"
    "                           desktop entry named by its title that starts\n"
    "                           EXECUTABLE (its windows matched to the entry\n"
    "                           by their class), and the book's cover as its\n"
    "                           icon in the theme's sizes, under\n"
    "                           $XDG_DATA_HOME (else ~/.local/share); the\n"
    "                           files written are listed\n"
    "  --remove-desktop         take the entry and the icons of BOOK (a bound\n"
    "                           reader or a book file) away again, listing them\n"
    "  -q, --quiet              no list of the files written or removed\n"
    "  --help                   this text\n"
    "  --version                the version\n"
    "\n"
    "Exit status: 0 written, 1 failed, 2 bad usage.\n";

// --remove-desktop: the files removed are listed unless quiet.
int RemoveDesktop(const std::string& book, bool quiet) {
  try {
    for (const std::string& removed : RemoveDesktopEntry(book))
      if (!quiet) std::cout << removed << "\n";
  } catch (const std::exception& e) {
    std::cerr << ProgramName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  return ExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  const int status = ReadToolCommandLine(argc, argv,
                                         {{"output", 'o', true},
                                          {"for", 0, true},
                                          {"reader", 0, true},
                                          {"desktop", 0, false},
                                          {"remove-desktop", 0, false},
                                          {"quiet", 'q', false}},
                                         ProgramName, Usage, line);
  if (status >= 0) return status;
  std::string book;
  if (const int bad = OneOperand(line, "BOOK", ProgramName, Usage, book); bad >= 0) return bad;
  const std::string output = line.Value("output");
  std::string reader = line.Value("reader");
  const bool desktop = line.Has("desktop"), quiet = line.Has("quiet");
  const std::string system = line.Has("for") ? line.Value("for") : "linux";
  if (system != "linux" && system != "windows")
    return UsageError(ProgramName, "--for takes linux or windows, not " + system, Usage);
  const TBindTarget target = system == "windows" ? TBindTarget::Windows : TBindTarget::Linux;
  if (line.Has("remove-desktop")) {
    if (desktop || !output.empty() || !reader.empty() || line.Has("for"))
      return UsageError(ProgramName, "--remove-desktop takes the BOOK alone", Usage);
    return RemoveDesktop(book, quiet);
  }
  if (output.empty()) return UsageError(ProgramName, "no -o EXECUTABLE given", Usage);
  if (desktop && output == "-")
    return UsageError(ProgramName, "--desktop needs the reader in a file, not on standard output",
                      Usage);
  if (desktop && target == TBindTarget::Windows)
    return UsageError(ProgramName, "--desktop is for a Linux desktop, not --for windows", Usage);
  if (reader.empty()) reader = DefaultReaderPath(target);
  if (reader.empty()) {
    std::cerr << ProgramName << ": no bare reader found; name one with --reader PATH\n";
    return ExitFailed;
  }
  std::vector<std::string> warnings;
  try {
    BindBookFile(book, reader, output, warnings, target);
    if (desktop)
      for (const std::string& written : WriteDesktopEntry(output))
        if (!quiet) std::cout << written << "\n";
  } catch (const std::exception& e) {
    std::cerr << ProgramName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  for (const std::string& w : warnings) std::cerr << ProgramName << ": warning: " << w << "\n";
  return ExitClean;
}
