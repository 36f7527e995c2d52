// quillet-bind BOOK -o EXECUTABLE [--reader PATH]: a reader that carries BOOK.
#include <iostream>

#include "tools/bind/bind.h"
#include "tools/common/toolinfo.h"

namespace {

const char* const kName = "quillet-bind";
const char* const kUsage =
    "usage: quillet-bind BOOK -o EXECUTABLE [--reader PATH]\n"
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
    "  --reader PATH            the bare reader to start from (default:\n"
    "                           quillet-reader beside this program, or\n"
    "                           ../app/quillet-reader in the build tree)\n"
    "  --help                   this text\n"
    "  --version                the version\n"
    "\n"
    "Exit status: 0 written, 1 failed, 2 bad usage.\n";

}  // namespace

// Options and BOOK may come in any order, since the loop tells them apart by their form. Usage
// errors return before the reader is searched for or a file is read.
int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (AnswerHelpOrVersion(args, kName, kUsage)) return ExitClean;
  std::string book, output, reader;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output" || a == "--reader") {
      // Checked before the next line steps to the value, so a trailing -o is an error and not a
      // read past the end. The value is taken whatever it looks like, and a repeated option keeps
      // its last value.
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
  // The search runs only when no reader was named; a named one is checked later by BindBookFile.
  if (reader.empty()) reader = DefaultReaderPath();
  if (reader.empty()) {
    std::cerr << kName << ": no bare reader found; name one with --reader PATH\n";
    return ExitFailed;
  }
  // Declared outside the try block so that the list is still there to print after binding
  // succeeds.
  std::vector<std::string> warnings;
  try {
    BindBookFile(book, reader, output, warnings);
  } catch (const std::exception& e) {
    // On failure only the error is printed, without the warnings gathered up to then.
    std::cerr << kName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  // Warnings leave the exit status at success, because the executable has been written.
  for (const std::string& w : warnings) std::cerr << kName << ": warning: " << w << "\n";
  return ExitClean;
}
