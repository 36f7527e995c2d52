// Pixel loops on page-sized views next to memcpy of the same bytes, in the
// same run. After the usual table it prints each operation's time as a
// multiple of its memcpy; targets: copies within 1.5x, the blend within 4x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image_surface.h"

namespace {

constexpr int SpreadWidth = 680, SpreadHeight = 450;  // a two-page spread of the sample book
constexpr int PrinterZoom = 2;                        // a 192 dots-per-inch printer
constexpr std::uint32_t KeyColour = 0x00FFFFFF;

// A text-like picture: mostly key, with runs of ink.
std::unique_ptr<TXif> Source() {
  auto v = std::make_unique<TXif>(SpreadWidth, SpreadHeight, false);
  std::uint32_t seed = 12345;
  for (int y = 0; y < SpreadHeight; ++y)
    for (int x = 0; x < SpreadWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      v->PutPixel(x, y, (seed >> 16) % 3 == 0 ? 0x00202020u + (seed >> 24) : KeyColour);
    }
  return v;
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(state.range(0)) * state.range(1) * 4;
  std::vector<std::uint8_t> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

void BM_CopyRect(benchmark::State& state) {
  auto source = Source();
  TXif target(SpreadWidth, SpreadHeight, false);
  for (auto _ : state) {
    source->CopyRect(target, 0, 0, SpreadWidth, SpreadHeight, 0, 0);
    benchmark::DoNotOptimize(target.Bits);
    benchmark::ClobberMemory();
  }
}

void BM_CopyRectKeyed(benchmark::State& state) {
  auto source = Source();
  TXif target(SpreadWidth, SpreadHeight, false);
  target.Clear(0x00E0E0E0);
  for (auto _ : state) {
    source->CopyRectKeyed(target, 0, 0, SpreadWidth, SpreadHeight, 0, 0, KeyColour);
    benchmark::DoNotOptimize(target.Bits);
    benchmark::ClobberMemory();
  }
}

void BM_BlendRect(benchmark::State& state) {
  auto source = Source();
  TXif target(SpreadWidth, SpreadHeight, false);
  target.Clear(0x00E0E0E0);
  for (auto _ : state) {
    source->BlendRect(target, 0, 0, SpreadWidth, SpreadHeight, 0, 0, KeyColour, 26);
    benchmark::DoNotOptimize(target.Bits);
    benchmark::ClobberMemory();
  }
}

void BM_Zoom(benchmark::State& state) {
  auto source = Source();
  for (auto _ : state) {
    auto result = source->Zoom(SpreadWidth * PrinterZoom, SpreadHeight * PrinterZoom);
    benchmark::DoNotOptimize(result->Bits);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Memcpy)->Args({SpreadWidth, SpreadHeight});
BENCHMARK(BM_Memcpy)->Args({SpreadWidth * PrinterZoom, SpreadHeight* PrinterZoom});
BENCHMARK(BM_CopyRect);
BENCHMARK(BM_CopyRectKeyed);
BENCHMARK(BM_BlendRect);
BENCHMARK(BM_Zoom);

// Keeps the time per iteration of every run next to the console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) Seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string page =
      "BM_Memcpy/" + std::to_string(SpreadWidth) + "/" + std::to_string(SpreadHeight);
  const std::string zoomed = "BM_Memcpy/" + std::to_string(SpreadWidth * PrinterZoom) + "/" +
                             std::to_string(SpreadHeight * PrinterZoom);
  // Zoom has no target of its own; its memcpy writes the same result bytes.
  const struct {
    std::string op, base;
    double target;
  } ratios[] = {{"BM_CopyRect", page, 1.5},
                {"BM_CopyRectKeyed", page, 1.5},
                {"BM_BlendRect", page, 4.0},
                {"BM_Zoom", zoomed, 0.0}};
  std::printf("\n%-18s %-20s %8s %8s\n", "operation", "against", "ratio", "target");
  for (const auto& r : ratios) {
    const auto op = reporter.Seconds.find(r.op), base = reporter.Seconds.find(r.base);
    if (op == reporter.Seconds.end() || base == reporter.Seconds.end() || base->second <= 0)
      continue;
    if (r.target > 0)
      std::printf("%-18s %-20s %7.2fx %7.1fx\n", r.op.c_str(), r.base.c_str(),
                  op->second / base->second, r.target);
    else
      std::printf("%-18s %-20s %7.2fx %8s\n", r.op.c_str(), r.base.c_str(),
                  op->second / base->second, "-");
  }
  benchmark::Shutdown();
  return 0;
}
