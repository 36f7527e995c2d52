// quillet-render BOOK [--page N | --all] [-o PATH] [--sheet FILE]: PNG
// pictures of what the reader's window shows.
#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <iostream>

#include "app/drive/png_write.h"
#include "tools/common/toolinfo.h"
#include "tools/render/png_queue.h"
#include "base/book_error.h"
#include "tools/render/render.h"

namespace {

const char* const kName = "quillet-render";
const char* const kUsage =
    "usage: quillet-render BOOK [--page N | --all] [-o PATH] [--sheet FILE]\n"
    "\n"
    "Draws what the reader's window shows, with its controls hidden, as 8-bit\n"
    "RGB PNG pictures: the page background, frame, spine, page numbers and the\n"
    "window's width for that view, drawn by the reader itself (headless).\n"
    "\n"
    "  --page N      the view that shows page N (0 is the cover; a page of a\n"
    "                spread is shown with its spread); the default is --page 0\n"
    "  --all         every view the reader can show: each page before the\n"
    "                first pair page, then each spread\n"
    "  -o PATH       with --page: the PNG file (default page-N.png);\n"
    "                with --all: the folder (default .), one file per view,\n"
    "                named page-NNN.png or pages-NNN-MMM.png\n"
    "  --sheet FILE  also one contact sheet of every view at half size\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 written, 1 the book cannot be opened or a file cannot be\n"
    "written, 2 bad usage (including a page the book does not have).\n";

bool WriteFile(const std::string& path, const std::vector<unsigned char>& png) {
  if (WritePngFile(path, png)) return true;
  std::cerr << kName << ": cannot write " << path << "\n";
  return false;
}

bool Write(const std::string& path, const TRenderedView& v) {
  return WriteFile(path, EncodePng(v.Pixels.data(), v.Width, v.Height));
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
  return WriteFile(job.Output.empty() ? "page-" + std::to_string(job.Page) + ".png" : job.Output, png);
}

// Every view: written as they are drawn (with --all), encoded on the other
// cores; only a contact sheet needs them all at once.
bool WriteViews(TBookRenderer& renderer, const TRenderJob& job) {
  std::vector<TRenderedView> views;
  const std::filesystem::path folder = job.Output.empty() ? "." : job.Output;
  if (job.All) std::filesystem::create_directories(folder);
  TPngQueue files([](const std::string& path) { std::cerr << kName << ": cannot write " << path << "\n"; });
  for (int start : renderer.ViewStarts()) {
    TRenderedView view = renderer.Render(start);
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
    TBookRenderer renderer(job.Book, job.Page >= 0 ? static_cast<int>(std::min<long>(job.Page, INT32_MAX)) : 0,
                           job.OneView() ? std::size_t{16} << 20 : 0, job.OneView());
    if (job.Page >= renderer.PageCount())
      return UsageError(kName, "the book has no page " + std::to_string(job.Page) + " (pages 0.." +
                                   std::to_string(renderer.PageCount() - 1) + ")", kUsage);
    bool ok = true;
    if (job.Page >= 0) ok = WritePage(renderer, job);
    if (job.All || !job.Sheet.empty()) ok = WriteViews(renderer, job) && ok;
    renderer.EndProcess(ok ? ExitClean : ExitFailed);
  } catch (const std::exception& e) {
    // The reader's reasons name the book already. Memory that ran out
    // outside the loader (which words it itself) is the machine's limit.
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
    const std::string what = memory ? NotEnoughMemoryTo("render it") : e.what();
    if (what.rfind(job.Book + ": ", 0) == 0) std::cerr << kName << ": " << what << "\n";
    else std::cerr << kName << ": " << job.Book << ": " << what << "\n";
    return ExitFailed;
  }
  return ExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (AnswerHelpOrVersion(args, kName, kUsage)) return ExitClean;
  std::string book, output, sheet;
  long page = -1;
  bool all = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--page" || a == "-o" || a == "--output" || a == "--sheet") {
      if (i + 1 >= args.size()) return UsageError(kName, a + " needs a value", kUsage);
      const std::string& v = args[++i];
      if (a == "--page") {
        size_t used = 0;
        try {
          page = std::stol(v, &used);
        } catch (...) {
          used = 0;
        }
        if (used != v.size() || page < 0) return UsageError(kName, "--page takes a page number, 0 or more", kUsage);
      } else if (a == "--sheet") {
        sheet = v;
      } else {
        output = v;
      }
    } else if (a == "--all") {
      all = true;
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kName, "unknown option " + a, kUsage);
    } else if (book.empty()) {
      book = a;
    } else {
      return UsageError(kName, "one BOOK only", kUsage);
    }
  }
  if (book.empty()) return UsageError(kName, "no BOOK given", kUsage);
  if (all && page >= 0) return UsageError(kName, "--page and --all exclude each other", kUsage);
  if (!all && page < 0 && (sheet.empty() || !output.empty())) page = 0;
  return Render({book, output, sheet, page, all});
}
