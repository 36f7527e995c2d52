// quillet-make SOURCE -o BOOK: compiles a book source into a book container.
#include <filesystem>
#include <iostream>

#include "base/book_error.h"
#include "tools/common/progress.h"
#include "tools/common/toolinfo.h"
#include "tools/make/typeset.h"

namespace {

const char* const ProgramName = "quillet-make";
const char* const Usage =
    "usage: quillet-make SOURCE -o BOOK\n"
    "\n"
    "Compiles the book source SOURCE (a header of key: value lines, a line ---,\n"
    "then the text; see quillet-book(5); or a Markdown file as it is, with or\n"
    "without front matter) into the book container BOOK, laid out\n"
    "as the reader shows it. Pictures named in the source are found relative to\n"
    "the source's folder (the current folder for a source read from standard\n"
    "input). The same source always gives the same bytes. SOURCE - reads\n"
    "standard input, -o - writes standard output (the summary then goes to\n"
    "standard error).\n"
    "\n"
    "  -o, --output BOOK   where to write the book (required)\n"
    "  -q, --quiet         no summary of the layout, no progress bar\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "Exit status: 0 written, 1 an error in the source (reported as\n"
    "FILE:LINE: message) or a file that cannot be read or written, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  const int status = ReadToolCommandLine(argc, argv, {{"output", 'o', true}, {"quiet", 'q', false}},
                                         ProgramName, Usage, line);
  if (status >= 0) return status;
  std::string source;
  if (const int bad = OneOperand(line, "SOURCE", ProgramName, Usage, source); bad >= 0) return bad;
  const std::string output = line.Value("output");
  if (output.empty()) return UsageError(ProgramName, "no -o BOOK given", Usage);
  const bool quiet = line.Has("quiet");

  std::vector<std::uint8_t> text;
  std::string error;
  if (!ReadWholeFile(source, text, error)) {
    std::cerr << ProgramName << ": " << error << "\n";
    return ExitFailed;
  }
  const bool fromStdin = source == "-";
  const std::string folder = fromStdin ? "." : std::filesystem::path(source).parent_path().string();
  TProgress progress(ProgramName, !quiet);
  TCompileOptions options;
  TLayoutSummary summary;
  options.Summary = &summary;
  std::vector<std::string> warnings;
  options.Warnings = &warnings;
  options.Progress = [&](long done, long total, const std::string& note) {
    progress.Show(done, total, note);
  };
  try {
    const std::vector<std::uint8_t> book =
        CompileBookText(std::string(text.begin(), text.end()), fromStdin ? "<stdin>" : source,
                        folder.empty() ? "." : folder, options);
    progress.Finish();
    for (const std::string& w : warnings) std::cerr << w << "\n";
    if (!WriteFileAtomically(output, book, error)) {
      std::cerr << ProgramName << ": " << error << "\n";
      return ExitFailed;
    }
    // Standard output carries the book itself with -o -.
    if (!quiet) (output == "-" ? std::cerr : std::cout) << output << ": " << FormatSummary(summary);
  } catch (const TSourceError& e) {
    progress.Finish();
    std::cerr << e.what() << "\n";
    return ExitFailed;
  } catch (const std::exception& e) {
    progress.Finish();
    std::cerr << ProgramName << ": " << e.what() << "\n";
    return ExitFailed;
  }
  return ExitClean;
}
