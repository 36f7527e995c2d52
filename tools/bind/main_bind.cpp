// quillet-bind BOOK -o EXECUTABLE [--reader PATH] [--desktop]: a reader that
// carries BOOK, and with --desktop its entry in the application menu.
#include <iostream>

#include "tools/bind/bind.h"
#include "tools/bind/desktop_entry.h"
#include "tools/common/toolinfo.h"

namespace {

const char* const kName = "quillet-bind";
const char* const kUsage =
    "usage: quillet-bind BOOK -o EXECUTABLE [--for linux|windows] [--reader PATH] [--desktop]\n"
    "\n"
    "Writes EXECUTABLE: a copy of the bare reader carrying the book container\n"
    "BOOK, which it shows when started (no book.bin needed, no compiler used).\n"
    "A book bound into the reader before is replaced. The book is checked with\n"
    "the reader's own loader first; a book it cannot open is not bound.\n"
    "The font files of the faces the book's styles and the reader's message\n"
    "window name are found through fontconfig and carried along, so that the\n"
    "book looks the same on machines without them; a face that is not\n"
    "installed here is a warning, and the reader uses the system's fonts for it.\n"
    "Bind last: strip(1) drops the book.\n"
    "\n"
    "  -o, --output EXECUTABLE  the reader to write (made executable)\n"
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
    "                           EXECUTABLE, and its icon, under\n"
    "                           $XDG_DATA_HOME (else ~/.local/share)\n"
    "  --help                   this text\n"
    "  --version                the version\n"
    "\n"
    "Exit status: 0 written, 1 failed, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (AnswerHelpOrVersion(args, kName, kUsage)) return ExitClean;
  std::string book, output, reader;
  bool desktop = false;
  TBindTarget target = TBindTarget::Linux;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--desktop") {
      desktop = true;
    } else if (a == "--for") {
      if (i + 1 >= args.size()) return UsageError(kName, "--for needs linux or windows", kUsage);
      const std::string& system = args[++i];
      if (system != "linux" && system != "windows")
        return UsageError(kName, "--for takes linux or windows, not " + system, kUsage);
      target = system == "windows" ? TBindTarget::Windows : TBindTarget::Linux;
    } else if (a == "-o" || a == "--output" || a == "--reader") {
      if (i + 1 >= args.size()) return UsageError(kName, a + " needs a file name", kUsage);
      (a == "--reader" ? reader : output) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a, kUsage);
    } else if (book.empty()) {
      book = a;
    } else {
      return UsageError(kName, "one BOOK only", kUsage);
    }
  }
  if (book.empty()) return UsageError(kName, "no BOOK given", kUsage);
  if (output.empty()) return UsageError(kName, "no -o EXECUTABLE given", kUsage);
  if (desktop && target == TBindTarget::Windows)
    return UsageError(kName, "--desktop is for a Linux desktop, not --for windows", kUsage);
  if (reader.empty()) reader = DefaultReaderPath(target);
  if (reader.empty()) {
    std::cerr << kName << ": no bare reader found; name one with --reader PATH\n";
    return ExitFailed;
  }
  std::vector<std::string> warnings;
  try {
    BindBookFile(book, reader, output, warnings, target);
    if (desktop)
      for (const std::string& written : WriteDesktopEntry(book, output)) std::cout << written << "\n";
  } catch (const std::exception& e) {
    std::cerr << kName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  for (const std::string& w : warnings) std::cerr << kName << ": warning: " << w << "\n";
  return ExitClean;
}
