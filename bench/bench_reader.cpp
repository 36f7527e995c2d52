// The reader on the sample book, headless: drawing a spread (RenderPage,
// paint included) and one fade tick, each next to its reference measured in
// the same run: a memcpy of the window's pixels, a row-by-row copy of the
// region the tick changes, and the document renderer drawing a text page of
// the same size at 96 dpi (made here with cairo). Counters: ratio_copy and
// ratio_region (how many copies one draw or tick costs), faster_than_mutool.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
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
    SetBookOverride(std::string(QUILLET_BINARY_DIR) + "/sample/guide.book");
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

// One round of repeats calls, in nanoseconds per call.
double RoundNanoseconds(int repeats, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) work();
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / repeats;
}

// The fastest of 15 rounds, in nanoseconds per call: on a shared machine
// the fastest round is the one least disturbed.
double NanosecondsPer(int repeats, const std::function<void()>& work) {
  double best = 1e300;
  for (int round = 0; round < 15; ++round) best = std::min(best, RoundNanoseconds(repeats, work));
  return best;
}

struct TSideBySide {
  double Work = 1e300, Reference = 1e300;  // nanoseconds per call, fastest round of each
};

// The work and its reference in alternate rounds of the same number of
// calls, each round after one call left out of the timing (its caches as
// warm as they get; the other side's round has just run through them): both
// sides see the same stretch of a shared machine, not one quiet and the
// other disturbed, as when one side's rounds all ran before the other's.
TSideBySide SideBySide(int repeats, const std::function<void()>& work,
                       const std::function<void()>& reference) {
  auto round = [repeats](const std::function<void()>& f) {
    f();
    return RoundNanoseconds(repeats, f);
  };
  TSideBySide best;
  for (int r = 0; r < 30; ++r) {
    best.Work = std::min(best.Work, round(work));
    best.Reference = std::min(best.Reference, round(reference));
  }
  return best;
}

// Row-by-row copy of the w x h region at (x, y) between two buffers of
// `stride` words: the same rectangle as the tick's, so that the rows' place
// in memory (their alignment) is the same on both sides.
struct TRegionCopy {
  std::vector<std::uint32_t> From, To;
  std::size_t First;
  int Stride, W, H;
  TRegionCopy(int stride, int rows, int x, int y, int w, int h)
      : From(std::size_t(stride) * rows, 0x123456), To(From.size()),
        First(std::size_t(y) * stride + x), Stride(stride), W(w), H(h) {}
  void operator()() {
    for (int row = 0; row < H; ++row)
      std::memcpy(To.data() + First + std::size_t(row) * Stride,
                  From.data() + First + std::size_t(row) * Stride, std::size_t(W) * 4);
    benchmark::DoNotOptimize(To.data());
    benchmark::ClobberMemory();
  }
};

// A text page as large as one page of the spread (340 x 450 pixels at 96
// dpi), in the sample's face and size, drawn by mutool many times in one
// run: the time per page, render only (0 when mutool is missing).
double MutoolPageNanoseconds() {
  const std::string pdf = Sample().Scratch + "/page.pdf";
  cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), 340 * 0.75, 450 * 0.75);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "Liberation Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 9);  // 12 pixels
  for (int line = 0; line < 26; ++line) {
    cairo_move_to(c, 19, 28 + line * 11.25);
    cairo_show_text(c, "The reader never breaks lines; the pages come laid out.");
  }
  cairo_show_page(c);
  cairo_destroy(c);
  cairo_surface_destroy(s);
  constexpr int kPages = 200;
  std::string pages = "1";
  for (int i = 1; i < kPages; ++i) pages += ",1";
  const std::string command = "mutool draw -s t -r 96 -o /dev/null " + pdf + " " + pages + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  char line[512];
  double total = 0;
  while (std::fgets(line, sizeof line, p)) {
    double ms = 0;
    int n = 0;
    if (std::sscanf(line, "total %lfms (%*[^)]) / %d pages", &ms, &n) == 2 && n > 0) total = ms * 1e6 / n;
  }
  pclose(p);
  return total;
}

void BM_SpreadDraw(benchmark::State& state) {
  TQuillet& r = *Sample().Reader;
  for (auto _ : state) {
    r.RenderPage();
    benchmark::ClobberMemory();
  }
  const std::size_t bytes = std::size_t(r.Surface->Width()) * r.Surface->Height() * 4;
  std::vector<std::uint8_t> a(bytes, 1), b(bytes);
  const TSideBySide side = SideBySide(
      100, [&] { r.RenderPage(); },
      [&] {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
      });
  const double draw = side.Work, copy = side.Reference;
  // A page turn: the next spread through the book model, its page records
  // read and decompressed, the slider redrawn, the spread drawn and shown.
  int spread = 3;
  const double turn = NanosecondsPer(100, [&] {
    spread = spread == 3 ? 5 : 3;
    r.Book->SetPage(spread);
  });
  const double mutool = MutoolPageNanoseconds();
  state.counters["draw_ns"] = draw;
  state.counters["memcpy_ns"] = copy;
  state.counters["ratio_copy"] = draw / copy;
  state.counters["turn_ns"] = turn;
  state.counters["turn_ratio_copy"] = turn / copy;
  state.counters["mutool_ns"] = mutool;
  state.counters["faster_than_mutool"] = mutool > 0 ? mutool / draw : 0;
}
BENCHMARK(BM_SpreadDraw)->Unit(benchmark::kMicrosecond);

// Ticks of the fade-in over the next-page corner, each of which changes the
// fade level and so repaints the corner's region.
void BM_FadeTick(benchmark::State& state) {
  TQuillet& r = *Sample().Reader;
  const int x = r.Surface->Width() - 20, y = r.Surface->Height() - 20;
  hl::MovePointer(r.Left() + x, r.Top() + y);
  hl::Deliver();
  auto tick = [&] {
    if (r.FadeStep >= -1 || r.FadeStep == FadeIdle) r.FadeStep = -10;
    r.TimerEvent(ReaderTimerId);
  };
  for (auto _ : state) {
    tick();
    benchmark::ClobberMemory();
  }
  const TClickRegion* region = r.HitMap.FindRegion(r.HoverControl);
  const int w = region ? region->Bounds.Width() : 0;
  const int h = region ? region->Bounds.Height() + 1 : 0;
  double copy = 0, took = 0;
  if (region) {
    TRegionCopy regionCopy(r.Surface->Width(), r.Surface->Height(), region->Bounds.left, region->Bounds.top, w, h);
    const TSideBySide side = SideBySide(500, tick, std::ref(regionCopy));
    took = side.Work;
    copy = side.Reference;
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
