// quillet-make SOURCE -o BOOK: compiles a book source into a book container.
#include <iostream>

#include "base/book_error.h"
#include "tools/common/progress.h"
#include "tools/common/toolinfo.h"
#include "tools/make/typeset.h"

namespace {

const char* const kName = "quillet-make";
const char* const kUsage =
    "usage: quillet-make SOURCE -o BOOK\n"
    "\n"
    "Compiles the book source SOURCE (a header of key: value lines, a line ---,\n"
    "then the text; see README.md, \"Publisher tools\"; or a Markdown file as it\n"
    "is, with or without front matter) into the book container\n"
    "BOOK, laid out as the reader shows it. Pictures named in the source are\n"
    "found relative to the source's folder. The same source always gives the\n"
    "same bytes.\n"
    "\n"
    "  -o, --output BOOK   where to write the book (required)\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Exit status: 0 written, 1 an error in the source (reported as\n"
    "FILE:LINE: message) or a file that cannot be read or written, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (AnswerHelpOrVersion(args, kName, kUsage)) return ExitClean;
  std::string source, output;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return UsageError(kName, a + " needs a file name", kUsage);
      output = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return UsageError(kName, "unknown option " + a, kUsage);
    } else if (source.empty()) {
      source = a;
    } else {
      return UsageError(kName, "one SOURCE only", kUsage);
    }
  }
  if (source.empty()) return UsageError(kName, "no SOURCE given", kUsage);
  if (output.empty()) return UsageError(kName, "no -o BOOK given", kUsage);

  TProgress progress(kName);
  TCompileOptions options;
  TLayoutSummary summary;
  options.Summary = &summary;
  std::vector<std::string> warnings;
  options.Warnings = &warnings;
  options.Progress = [&](long done, long total, const std::string& note) {
    progress.Show(done, total, note);
  };
  try {
    const std::vector<std::uint8_t> book = CompileBookFile(source, options);
    progress.Finish();
    for (const std::string& w : warnings) std::cerr << w << "\n";
    std::string error;
    if (!WriteFileAtomically(output, std::vector<unsigned char>(book.begin(), book.end()), error)) {
      std::cerr << kName << ": " << error << "\n";
      return ExitFailed;
    }
    std::cout << output << ": " << FormatSummary(summary);
  } catch (const TSourceError& e) {
    progress.Finish();
    std::cerr << e.what() << "\n";
    return ExitFailed;
  } catch (const std::exception& e) {
    progress.Finish();
    std::cerr << kName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  return ExitClean;
}
