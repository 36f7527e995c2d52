// Drawing a dense page: 50 justified lines of 40 items each, text pictures
// (kind Gif, keyed blend) alternating with spaces (text runs), as the body of
// a book page. Reported next to a plain memcpy of the page surface in the
// same run, the floor for anything that touches every pixel once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/streams.h"
#include "gfx/link_map.h"
#include "gfx/text_surface.h"
#include "layout/book_tables.h"
#include "layout/page_draw.h"
#include "layout/page_model.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

constexpr int PageWidth = 340;
constexpr int PageHeight = 450;
constexpr int LineCount = 50;
constexpr int ItemsPerLine = 40;
constexpr std::uint32_t KeyColour = 0x00F2F6EC;

struct TDensePage {
  TBookTables Book;
  std::unique_ptr<TSurface> Surface;
  std::unique_ptr<TXif> Background;
  T2D Links;
  TPage Page;

  TDensePage() {
    TStyle text(skSpace);
    text.Font->SetName("Liberation Sans");
    text.Font->Size = 6;
    const auto space = static_cast<uint16_t>(Book.Styles.Add(text));

    // Image 0 would be placed at the origin; the letter groups follow it.
    // Each picture is ink on the key colour, like text set as pictures.
    for (int i = 0; i < 9; ++i) {
      ImageSpec spec = ImageSpec::Solid(3 + i % 4, 7, KeyColour, 6);
      for (size_t p = 0; p < spec.Pixels.size(); p += 2) spec.Pixels[p] = 0x00202020;
      TMemFile record(EncodeImageRecord(spec));
      AddImage(Book.Images, record);
    }
    for (int l = 0; l < LineCount; ++l) {
      auto line = std::make_unique<TLine>(laJustify);
      line->Ascent = 6;
      line->Descent = 2;
      line->Height = 8;
      for (int i = 0; i < ItemsPerLine; ++i)
        line->Items.push_back(i % 2 == 0 ? std::make_unique<TViewItem>(1 + (l + i) % 8, GlyphStyle)
                                         : std::make_unique<TViewItem>(32, space));
      Page.Lines.push_back(std::move(line));
    }

    Surface = std::make_unique<TSurface>(PageWidth, PageHeight);
    Surface->Transparency = 26;
    Surface->TransparentColor = KeyColour;
    Links.Create(PageWidth, PageHeight);
    Surface->LinkMap = &Links;
    Background = std::make_unique<TXif>(PageWidth, PageHeight, false);
    Background->Clear(0x00FFFFFF);
  }

  // What the reader does per page: background, empty link map, lines.
  void Render() {
    Background->CopyTo(*Surface->View, 0, 0);
    Links.FillRect(0, 0, PageWidth - 1, PageHeight - 1, 0);
    TPageDrawer(*Surface, Book).DrawPageLines(10, 10, Page, 0, 10, PageWidth - 20);
  }
};

size_t SurfaceBytes() { return size_t{PageWidth} * PageHeight * 4; }

double MemcpyNanoseconds(const TSurface& surface, std::vector<std::uint8_t>& target) {
  constexpr int Repeats = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Repeats; ++i) {
    std::memcpy(target.data(), surface.View->Bits, SurfaceBytes());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count() / Repeats;
}

void BM_DrawDensePage(benchmark::State& state) {
  TDensePage page;
  page.Render();  // widths measured and spread once, as on first display
  std::vector<std::uint8_t> copy(SurfaceBytes());
  for (auto _ : state) {
    page.Render();
    benchmark::DoNotOptimize(page.Surface->View->Bits);
    benchmark::ClobberMemory();
  }
  state.counters["items"] = LineCount * ItemsPerLine;
  state.counters["memcpy_ns"] = MemcpyNanoseconds(*page.Surface, copy);
}
BENCHMARK(BM_DrawDensePage)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPageSurface(benchmark::State& state) {
  TDensePage page;
  page.Render();
  std::vector<std::uint8_t> copy(SurfaceBytes());
  for (auto _ : state) {
    std::memcpy(copy.data(), page.Surface->View->Bits, SurfaceBytes());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(SurfaceBytes()));
}
BENCHMARK(BM_MemcpyPageSurface)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
