// The reader headless, on the sample book or the one QUILLET_BENCH_BOOK
// names: drawing a spread (RenderPage, paint included), turning through
// every spread in order and one fade tick, each next to its reference
// measured in the same run (a memcpy of the window's pixels, a row-by-row
// copy of the region the tick changes), and mutool drawing the pages of the
// PDF QUILLET_BENCH_PDF names (QUILLET_BENCH_PDF_PAGES pages; bench/run.sh
// makes it with groff from the sample's source text), render only.
// Counters in nanoseconds, the median of the rounds and (_min) the fastest.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/reader/reader.h"
#include "app/settings/settings_keys.h"
#include "book/book_source.h"
#include "book/interface_pictures.h"
#include "platform/headless/control.h"

namespace {

namespace hl = plat::headless;

// The reader window on the sample book, settings in a scratch folder.
struct TSampleReader {
  std::unique_ptr<TQuillet> Reader;
  std::string Scratch;

  TSampleReader() {
    char pattern[] = "/tmp/ql-bench-reader-XXXXXX";
    Scratch = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", Scratch.c_str(), 1);
    hl::Reset();
    DecodeInterfacePictures();
    WriteSetting("Setup", "FirstLaunch", "True");
    const char* book = std::getenv("QUILLET_BENCH_BOOK");
    SetBookOverride(book ? std::string(book)
                         : std::string(QUILLET_BINARY_DIR) + "/sample/guide.book");
    Reader = std::make_unique<TQuillet>();
    Reader->Create();
    Reader->Show();
    hl::Deliver();
    Reader->Book->SetPage(3);  // a spread of running text
    hl::Deliver();
  }
  ~TSampleReader() {
    Reader->Stop();
    Reader->Destroy();
    Reader.reset();
    ClearBookOverride();
    hl::Reset();
    std::filesystem::remove_all(Scratch);
  }
};

TSampleReader& Sample() {
  static TSampleReader sample;
  return sample;
}

// Median and fastest of a set of figures.
struct TStat {
  double Median = 0, Min = 0;
};

TStat Stat(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front()};
}

double ProcessCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

// One round of repeats calls: wall and CPU (every thread of the process)
// nanoseconds per call.
std::pair<double, double> Round(int repeats, const std::function<void()>& work) {
  const double cpu = ProcessCpuNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return {took.count() / repeats, (ProcessCpuNanoseconds() - cpu) / repeats};
}

// The fastest of 15 rounds, in nanoseconds per call: on a shared machine
// the fastest round is the one least disturbed.
double NanosecondsPer(int repeats, const std::function<void()>& work) {
  double best = 1e300;
  for (int round = 0; round < 15; ++round) best = std::min(best, Round(repeats, work).first);
  return best;
}

struct TSideBySide {
  TStat Work, WorkCpu, Reference;  // nanoseconds per call over the rounds
};

// The work and its reference in alternate rounds of the same number of
// calls, each round after one call left out of the timing (its caches as
// warm as they get; the other side's round has just run through them): both
// sides see the same stretch of a shared machine, not one quiet and the
// other disturbed, as when one side's rounds all ran before the other's.
// Medians next to the fastest rounds: the fastest is the least disturbed,
// the median what a reader sees on a busy machine.
TSideBySide SideBySide(int repeats, const std::function<void()>& work,
                       const std::function<void()>& reference) {
  std::vector<double> wall, cpu, ref;
  for (int r = 0; r < 30; ++r) {
    work();
    const auto w = Round(repeats, work);
    wall.push_back(w.first);
    cpu.push_back(w.second);
    reference();
    ref.push_back(Round(repeats, reference).first);
  }
  return {Stat(wall), Stat(cpu), Stat(ref)};
}

// A memcpy of the window's pixels: the reference of a spread's draw and turn.
struct TWindowCopy {
  std::vector<std::uint8_t> From, To;
  TWindowCopy(int width, int height) : From(std::size_t(width) * height * 4, 1), To(From.size()) {}
  void operator()() {
    std::memcpy(To.data(), From.data(), From.size());
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
};

// Row-by-row copy of the w x h region at (x, y) between two buffers of
// `stride` words: the same rectangle as the tick's, so that the rows' place
// in memory (their alignment) is the same on both sides.
struct TRegionCopy {
  std::vector<std::uint32_t> From, To;
  std::size_t First;
  int Stride, W, H;
  TRegionCopy(int stride, int rows, int x, int y, int w, int h)
      : From(std::size_t(stride) * rows, 0x123456),
        To(From.size()),
        First(std::size_t(y) * stride + x),
        Stride(stride),
        W(w),
        H(h) {}
  void operator()() {
    for (int row = 0; row < H; ++row)
      std::memcpy(To.data() + First + std::size_t(row) * Stride,
                  From.data() + First + std::size_t(row) * Stride, std::size_t(W) * 4);
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
};

// Nanoseconds per page that mutool takes to draw the PDF's pages at 96 dpi,
// render only (-F pnm: its output is the raw pixels, no encoding): the
// difference between a run that draws every page 21 times and one that
// draws them once, so that starting the process and reading the document
// are left out. Wall and CPU (the children's rusage), median and fastest of
// five such pairs; zeros when there is no PDF or no mutool.
struct TMutoolPage {
  TStat Wall, Cpu;
};

double ChildCpuNanoseconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e9 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e3;
}

// Wall and CPU nanoseconds of one mutool run over `passes` passes of the
// document's `pages` pages.
std::pair<double, double> MutoolRun(const std::string& pdf, int pages, int passes) {
  std::string list;
  for (int i = 0; i < passes; ++i) list += (i ? ",1-" : "1-") + std::to_string(pages);
  const std::string command =
      "mutool draw -q -r 96 -F pnm -o /dev/null '" + pdf + "' " + list + " 2>/dev/null";
  const double cpu = ChildCpuNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return {0, 0};
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return {took.count(), ChildCpuNanoseconds() - cpu};
}

TMutoolPage MutoolPageNanoseconds() {
  const char* pdf = std::getenv("QUILLET_BENCH_PDF");
  const char* count = std::getenv("QUILLET_BENCH_PDF_PAGES");
  TMutoolPage page;
  const int pages = count ? std::atoi(count) : 0;
  if (!pdf || pages <= 0) return page;
  std::vector<double> wall, cpu;
  for (int round = 0; round < 5; ++round) {
    const auto once = MutoolRun(pdf, pages, 1);
    const auto many = MutoolRun(pdf, pages, 21);
    if (once.first == 0 || many.first == 0) return page;
    wall.push_back((many.first - once.first) / (20.0 * pages));
    cpu.push_back((many.second - once.second) / (20.0 * pages));
  }
  page.Wall = Stat(wall);
  page.Cpu = Stat(cpu);
  return page;
}

void Report(benchmark::State& state, const std::string& name, const TStat& s) {
  state.counters[name + "_ns"] = s.Median;
  state.counters[name + "_min_ns"] = s.Min;
}

// The spread drawn again and again (RenderPage, paint included, its pages
// already read), next to a memcpy of the window's pixels, and mutool
// drawing the pages of a PDF of the same text at the same size.
void BM_SpreadDraw(benchmark::State& state) {
  TQuillet& r = *Sample().Reader;
  for (auto _ : state) {
    r.RenderPage();
    benchmark::ClobberMemory();
  }
  TWindowCopy copy(r.Surface->Width(), r.Surface->Height());
  const TSideBySide side = SideBySide(
      100, [&] { r.RenderPage(); }, std::ref(copy));
  Report(state, "draw", side.Work);
  Report(state, "draw_cpu", side.WorkCpu);
  Report(state, "memcpy", side.Reference);
  const TMutoolPage mutool = MutoolPageNanoseconds();
  Report(state, "mutool_page", mutool.Wall);
  Report(state, "mutool_page_cpu", mutool.Cpu);
}
BENCHMARK(BM_SpreadDraw)->Unit(benchmark::kMicrosecond);

// Page turns through every spread of the book in order, as a reader reads
// it (the first pair, ... the last spread, then the first pair again; the
// cover, which changes the window's size, is left out). A turn is what the
// reader does between a key and the next input: SetPage (its pages' records
// read and decompressed unless read ahead, the slider redrawn, the spread
// drawn and shown), then the messages it posted (reading the next view
// ahead). "turn" is the time from the key to the spread shown, "turn_all"
// the wall time of both, "turn_cpu" the CPU of both. Rounds of up to 250
// turns go on where the last one stopped, in turn with rounds of as many
// memcpys of the window's pixels.
void BM_PageTurn(benchmark::State& state) {
  TQuillet& r = *Sample().Reader;
  TBook& book = *r.Book;
  std::vector<int32_t> views;
  for (int32_t p = std::max(book.Header.FirstPairPage, 1); p < book.PageCount(); p += 2)
    views.push_back(p);
  if (views.empty()) {
    state.SkipWithError("the book has no spreads");
    return;
  }
  size_t at = 0;
  double shown = 0;  // nanoseconds from the key to the spread shown, summed
  auto turn = [&] {
    at = (at + 1) % views.size();
    const auto start = std::chrono::steady_clock::now();
    book.SetPage(views[at]);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    shown += took.count();
    hl::Deliver();
  };
  for (auto _ : state) {
    turn();
    benchmark::ClobberMemory();
  }
  TWindowCopy copy(r.Surface->Width(), r.Surface->Height());
  const int repeats = static_cast<int>(std::min<size_t>(views.size(), 250));
  std::vector<double> latency, all, cpu, ref;
  for (int round = 0; round < 30; ++round) {
    turn();
    shown = 0;
    const auto w = Round(repeats, turn);
    latency.push_back(shown / repeats);
    all.push_back(w.first);
    cpu.push_back(w.second);
    copy();
    ref.push_back(Round(repeats, std::ref(copy)).first);
  }
  Report(state, "turn", Stat(latency));
  Report(state, "turn_all", Stat(all));
  Report(state, "turn_cpu", Stat(cpu));
  Report(state, "memcpy", Stat(ref));
  state.counters["views"] = double(views.size());
  state.counters["pages"] = book.PageCount();
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMicrosecond);

// Ticks of the fade-in over the next-page corner, each of which changes the
// fade level and so repaints the corner's region.
void BM_FadeTick(benchmark::State& state) {
  TQuillet& r = *Sample().Reader;
  const int x = r.Surface->Width() - 20, y = r.Surface->Height() - 20;
  hl::MovePointer(r.Left() + x, r.Top() + y);
  hl::Deliver();
  auto tick = [&] {
    if (r.Fade.Step >= -1 || r.Fade.Step == FadeIdle) r.Fade.Step = -10;
    r.TimerEvent(ReaderTimerId);
  };
  for (auto _ : state) {
    tick();
    benchmark::ClobberMemory();
  }
  const TClickRegion* region = r.HitMap.FindRegion(r.Fade.HoverControl);
  const int w = region ? region->Bounds.Width() : 0;
  const int h = region ? region->Bounds.Height() + 1 : 0;
  double copy = 0, took = 0;
  if (region) {
    TRegionCopy regionCopy(r.Surface->Width(), r.Surface->Height(), region->Bounds.left,
                           region->Bounds.top, w, h);
    const TSideBySide side = SideBySide(500, tick, std::ref(regionCopy));
    took = side.Work.Min;
    copy = side.Reference.Min;
  } else {
    took = NanosecondsPer(500, tick);
  }
  state.counters["tick_ns"] = took;
  state.counters["region_copy_ns"] = copy;
  state.counters["region_pixels"] = double(w) * h;
  state.counters["ratio_region"] = copy > 0 ? took / copy : 0;
}
BENCHMARK(BM_FadeTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
