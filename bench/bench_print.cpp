// Printing a 4000 x 4000 page to "PDF file": the peak memory of the run
// beside that of the same run with the print dialog cancelled, and the page
// picture's own size. Each run is a child process of its own (peak memory
// only grows), the reader on the headless backend with the system's print
// service, no print scheduler reachable, so "PDF file" is the only choice.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/drive/driver.h"
#include "app/print/print_dialog.h"
#include "app/reader/reader.h"
#include "app/settings/settings_keys.h"
#include "book/book_source.h"
#include "book/interface_pictures.h"
#include "platform/headless/control.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

namespace hl = plat::headless;
constexpr int Side = 4000;

BookSpec LargeBook() {
  BookSpec book = MakeSmallBook(3);
  book.Header.BookWidth = book.Header.BookHeight = Side;
  book.Header.LeftMargin = book.Header.TopMargin = 100;
  book.Header.RightMargin = 100;  // one page, not spreads
  book.Header.BottomMargin = 100;
  book.Header.ShowPrint = 1;
  return book;
}

// The run in the child: start the reader, print the page shown (or cancel),
// end. Returns the peak resident size in KiB, or -1.
long RunOnce(const std::string& dir, bool print, std::uintmax_t& pdfBytes) {
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  setenv("CUPS_SERVER", (dir + "/no-scheduler.sock").c_str(), 1);
  hl::Reset();
  hl::SetScreenSize(Side + 100, Side + 100);
  DecodeInterfacePictures();
  WriteSetting("Setup", "FirstLaunch", "True");
  SetBookOverrideBytes(WriteBook(LargeBook()));
  hl::SetIdleHook([print] {
    if (OpenPrintDialog()) {
      hl::TypeKey(print ? plat::VK_RETURN : plat::VK_ESCAPE);
      return true;
    }
    if (TDriver::OpenMessage()) {
      hl::TypeKey(plat::VK_RETURN);
      return true;
    }
    return false;
  });
  {
    TQuillet reader;
    reader.Create();
    if (!reader.BookUsable()) return -1;
    reader.Show();
    hl::Deliver();
    reader.PrintPages();
    reader.Stop();
    reader.Destroy();
  }
  pdfBytes = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/Documents", ec))
    pdfBytes += entry.file_size(ec);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct TPeak {
  long KiB = -1;
  std::uintmax_t PdfBytes = 0;
};

TPeak Measure(bool print) {
  char pattern[] = "/tmp/ql-bench-print-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  int pipefd[2];
  TPeak peak;
  if (pipe(pipefd) != 0) return peak;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    TPeak own;
    own.KiB = RunOnce(dir, print, own.PdfBytes);
    if (write(pipefd[1], &own, sizeof own) != sizeof own) _exit(2);
    _exit(0);
  }
  close(pipefd[1]);
  if (read(pipefd[0], &peak, sizeof peak) != sizeof peak) peak.KiB = -1;
  close(pipefd[0]);
  waitpid(pid, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return peak;
}

void PrintLargePageToPdfFile(benchmark::State& state) {
  TPeak printed, cancelled;
  for (auto _ : state) {
    printed = Measure(true);
    cancelled = Measure(false);
  }
  if (printed.KiB < 0 || cancelled.KiB < 0 || printed.PdfBytes == 0) {
    state.SkipWithError("a run failed (no PDF written)");
    return;
  }
  const double mib = 1024.0;
  const double picture = std::int64_t{Side} * Side * 4 / (mib * mib);
  const double cost = (printed.KiB - cancelled.KiB) / mib;
  state.counters["peak_printing_MiB"] = printed.KiB / mib;
  state.counters["peak_cancelled_MiB"] = cancelled.KiB / mib;
  state.counters["printing_costs_MiB"] = cost;
  state.counters["page_picture_MiB"] = picture;
  state.counters["cost_per_picture"] = cost / picture;
  state.counters["pdf_MiB"] = static_cast<double>(printed.PdfBytes) / (mib * mib);
}

}  // namespace

BENCHMARK(PrintLargePageToPdfFile)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
