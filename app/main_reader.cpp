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
#include "app/reader/reader_usage.h"
#include "base/command_line.h"
#include "base/parallel.h"
#include "book/book_file.h"
#include "book/book_source.h"

namespace {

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
  const std::string usage = ReaderUsage(name);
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
  } catch (const std::system_error&) {}
  return RunReader();
}
