// quillet-render BOOK [--page N | --all] [-o PATH] [--sheet FILE]: PNG
// pictures of what the reader's window shows.
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/drive/png_write.h"
#include "base/book_error.h"
#include "book/book_file.h"
#include "tools/common/toolinfo.h"
#include "tools/render/png_queue.h"
#include "tools/render/render.h"

namespace {

const char* const ProgramName = "quillet-render";
const char* const Usage =
    "usage: quillet-render BOOK [--page N | --all] [-o PATH] [--sheet FILE]\n"
    "\n"
    "Draws what the reader's window shows, with its controls hidden, as 8-bit\n"
    "RGB PNG pictures: the page background, frame, spine, page numbers and the\n"
    "window's width for that view, drawn by the reader itself (headless). BOOK\n"
    "is a book container or a reader with a book bound into it (- reads standard\n"
    "input).\n"
    "\n"
    "  --page N           the view that shows page N (0 is the cover; a page of\n"
    "                     a spread is shown with its spread); the default is\n"
    "                     --page 0\n"
    "  --all              every view the reader can show: each page before the\n"
    "                     first pair page, then each spread\n"
    "  -o, --output PATH  with --page: the PNG file (default page-N.png; -\n"
    "                     writes standard output); with --all: the folder\n"
    "                     (default .), one file per view, named page-NNN.png or\n"
    "                     pages-NNN-MMM.png\n"
    "  --sheet FILE       also one contact sheet of every view at half size\n"
    "  --help             this text\n"
    "  --version          the version\n"
    "\n"
    "Exit status: 0 written, 1 the book cannot be opened or a file cannot be\n"
    "written, 2 bad usage (including a page the book does not have).\n";

bool WriteFile(const std::string& path, const std::vector<unsigned char>& png) {
  std::string error;
  if (WriteFileAtomically(path, png, error)) return true;
  std::cerr << ProgramName << ": " << error << "\n";
  return false;
}

bool Write(const std::string& path, const TRenderedView& v) {
  return WriteFile(path, EncodePng(v.Pixels.data(), v.Width, v.Height));
}

// --page's value: a page number, 0 or more; -1 when it is none.
long PageNumber(const std::string& v) {
  size_t used = 0;
  long page = -1;
  try {
    page = std::stol(v, &used);
  } catch (...) {
    return -1;
  }
  return used == v.size() && page >= 0 ? page : -1;
}

// What the command line asks for, checked: page is -1 with --all or with
// a contact sheet alone.
struct TRenderJob {
  std::string Book, Output, Sheet;
  long Page = -1;
  bool All = false;

  bool OneView() const { return !All && Sheet.empty(); }
};

// One view: the process draws it and ends, so its heap keeps what it
// takes; the window's surfaces then come from pages warmed while the book
// loads instead of page faults after it. Many views: they, their PNG rows
// and the pictures' decoding buffers are large and pass between threads;
// a fixed threshold makes every such block its own mapping, handed back
// when freed, instead of growing each thread's heap.
void TuneHeap(bool oneView) {
  if (oneView) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  } else {
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
  }
}

// The view of job.Page, written once the whole book has been checked.
bool WritePage(TBookRenderer& renderer, const TRenderJob& job) {
  const TRenderedView view = renderer.Render(static_cast<int>(job.Page));
  renderer.CheckWholeBook();
  const std::vector<unsigned char> png = EncodePng(view.Pixels.data(), view.Width, view.Height);
  return WriteFile(job.Output.empty() ? "page-" + std::to_string(job.Page) + ".png" : job.Output,
                   png);
}

// Every view: written as they are drawn (with --all), encoded on the other
// cores; only a contact sheet needs them all at once.
bool WriteViews(TBookRenderer& renderer, const TRenderJob& job) {
  std::vector<TRenderedView> views;
  const std::filesystem::path folder = job.Output.empty() ? "." : job.Output;
  if (job.All) std::filesystem::create_directories(folder);
  TPngQueue files(
      [](const std::string& error) { std::cerr << ProgramName << ": " << error << "\n"; });
  for (int start : renderer.ViewStarts()) {
    TRenderedView view = renderer.Render(start, files.TakeSpare());
    if (!job.Sheet.empty()) views.push_back(view);
    if (job.All) files.Add((folder / (view.Name() + ".png")).string(), std::move(view));
  }
  bool ok = files.Finish();
  if (!job.Sheet.empty()) ok = Write(job.Sheet, ContactSheet(views)) && ok;
  return ok;
}

int Render(const TRenderJob& job) {
  TuneHeap(job.OneView());
  try {
    // One view is drawn while the book's other pictures are still being
    // decoded and checked; nothing is written before they all are. It is
    // encoded after that, when every core is free for its strips.
    TBookRenderer renderer(
        job.Book, job.Page >= 0 ? static_cast<int>(std::min<long>(job.Page, INT32_MAX)) : 0,
        job.OneView() ? std::size_t{16} << 20 : 0, job.OneView());
    if (job.Page >= renderer.PageCount())
      return UsageError(ProgramName,
                        "the book has no page " + std::to_string(job.Page) + " (pages 0.." +
                            std::to_string(renderer.PageCount() - 1) + ")",
                        Usage);
    bool ok = true;
    if (job.Page >= 0) ok = WritePage(renderer, job);
    if (job.All || !job.Sheet.empty()) ok = WriteViews(renderer, job) && ok;
    renderer.EndProcess(ok ? ExitClean : ExitFailed);
  } catch (const std::exception& e) {
    // The reader's reasons name the book already. Memory that ran out
    // outside the loader (which words it itself) is the machine's limit.
    // A thread that could not be made (its stack refused) counts as memory.
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) ||
                        dynamic_cast<const std::length_error*>(&e) ||
                        (system && system->code() == std::errc::resource_unavailable_try_again);
    const std::string what = memory ? NotEnoughMemoryTo("render it") : e.what();
    if (what.rfind(job.Book + ": ", 0) == 0)
      std::cerr << ProgramName << ": " << what << "\n";
    else
      std::cerr << ProgramName << ": " << job.Book << ": " << what << "\n";
    return ExitFailed;
  }
  return ExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line;
  const int status = ReadToolCommandLine(
      argc, argv, {{"page", 0, true}, {"all", 0, false}, {"output", 'o', true}, {"sheet", 0, true}},
      ProgramName, Usage, line);
  if (status >= 0) return status;
  std::string book;
  if (const int bad = OneOperand(line, "BOOK", ProgramName, Usage, book); bad >= 0) return bad;
  const std::string output = line.Value("output"), sheet = line.Value("sheet");
  const bool all = line.Has("all");
  long page = -1;
  if (line.Has("page") && (page = PageNumber(line.Value("page"))) < 0)
    return UsageError(ProgramName, "--page takes a page number, 0 or more", Usage);
  if (all && page >= 0)
    return UsageError(ProgramName, "--page and --all exclude each other", Usage);
  if (all && output == "-")
    return UsageError(ProgramName, "--all writes a folder, not standard output", Usage);
  if (!all && page < 0 && (sheet.empty() || !output.empty())) page = 0;
  // A file that is no book is told at once, with its reason.
  if (book != "-") {
    if (const std::string problem = BookFileProblem(book); !problem.empty()) {
      std::cerr << ProgramName << ": " << problem << "\n";
      return ExitFailed;
    }
  }
  return Render({book, output, sheet, page, all});
}
