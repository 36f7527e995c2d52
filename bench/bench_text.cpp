// Text through the platform layer: the reader measures items one character at
// a time and draws each line's runs with explicit advances, so both must stay
// cheap once a font's glyphs are cached. Also the page-sized copy to a context.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/api.h"

namespace {

const std::string SampleLine = "The quick brown fox jumps over the lazy dog, twice: 0123456789.";

// A drawing context with its own w x h bitmap and an Arial font selected into it. The constructor
// keeps what SelectObject hands back; the destructor selects those old objects again before
// deleting the font and the bitmap, so neither is deleted while still in use by the context, which
// goes last.
struct Target {
  plat::HDC dc = plat::CreateCompatibleDC(nullptr);
  plat::HBITMAP bitmap = nullptr;
  plat::HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
  plat::HFONT font = nullptr;
  Target(int w, int h) {
    plat::BitmapHeader header;
    header.width = w;
    header.height = h;
    void* bits = nullptr;
    bitmap = plat::CreateDIBSection(dc, &header, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    oldBitmap = plat::SelectObject(dc, bitmap);
    plat::FontDescription fd;
    fd.height = -16;
    fd.weight = 400;
    fd.charSet = 1;
    std::strcpy(fd.faceName, "Arial");
    font = plat::CreateFontIndirectA(&fd);
    oldFont = plat::SelectObject(dc, font);
    plat::SetBkMode(dc, plat::TRANSPARENT);
  }
  ~Target() {
    plat::SelectObject(dc, oldFont);
    plat::SelectObject(dc, oldBitmap);
    plat::DeleteObject(font);
    plat::DeleteObject(bitmap);
    plat::DeleteDC(dc);
  }
};

void BM_MeasureCharByChar(benchmark::State& state) {
  Target t(16, 16);
  for (auto _ : state) {
    int width = 0;
    for (char c : SampleLine) {
      plat::Size size;
      plat::GetTextExtentPoint32A(t.dc, &c, 1, &size);
      width += size.cx;
    }
    benchmark::DoNotOptimize(width);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(SampleLine.size()));
}
BENCHMARK(BM_MeasureCharByChar);

void BM_ExtTextOutRun(benchmark::State& state) {
  Target t(680, 40);
  std::vector<std::int32_t> advances;
  for (char c : SampleLine) {
    plat::Size size;
    plat::GetTextExtentPoint32A(t.dc, &c, 1, &size);
    advances.push_back(size.cx);
  }
  for (auto _ : state)
    plat::ExtTextOutA(t.dc, 4, 10, 0, nullptr, SampleLine.data(),
                      static_cast<int>(SampleLine.size()), advances.data());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(SampleLine.size()));
}
BENCHMARK(BM_ExtTextOutRun);

void BM_BlitSpread(benchmark::State& state) {
  Target from(680, 450), to(680, 450);
  for (auto _ : state) plat::BitBlt(to.dc, 0, 0, 680, 450, from.dc, 0, 0, plat::SRCCOPY);
  // Four bytes a pixel: 680 x 450 x 4 is 1,224,000 bytes for each copy.
  state.SetBytesProcessed(state.iterations() * 680 * 450 * 4);
}
BENCHMARK(BM_BlitSpread);

}  // namespace
BENCHMARK_MAIN();
