// Window and printer contexts, device capabilities and print documents.
#include "platform/common/gdi_objects.h"

#include <algorithm>
#include <climits>
#include <new>

namespace plat::detail {

HDC MakeWindowDC(HWND w) {
  if (!w) return nullptr;
  auto dc = std::make_unique<DcRec>(DcRec::Kind::Window);
  dc->window = w;
  return AdoptContext(std::move(dc));
}

// Ignores stale handles and contexts of other kinds; memory and printer contexts are freed through
// DeleteDC.
void FreeWindowDC(HDC dc) {
  DcRec* context = LiveDC(dc);
  if (context && context->kind == DcRec::Kind::Window) DestroyContext(context);
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

// The context takes ownership of the target, which is destroyed along with it.
HDC CreatePrinterDC(std::unique_ptr<PrintTarget> target) {
  if (!target) return nullptr;
  auto dc = std::make_unique<DcRec>(DcRec::Kind::Printer);
  dc->printer = std::move(target);
  return AdoptContext(std::move(dc));
}

bool PrintTarget::BlitBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                             std::ptrdiff_t rowStep, int fx, int fy) {
  if (width <= 0 || height <= 0) return true;
  if (!topRow || fx < 1 || fy < 1) return false;
  const std::int64_t dotsWide = std::int64_t{width} * fx;
  const std::int64_t blockRow = dotsWide * fy;  // the dots of one row of blocks
  if (dotsWide > INT32_MAX || std::int64_t{height} * fy > INT32_MAX) return false;
  const int rowsPerBand =
      static_cast<int>(std::clamp<std::int64_t>(BandPixels / blockRow, 1, height));
  const std::int64_t bandDots = blockRow * rowsPerBand;
  std::unique_ptr<std::uint32_t[]> band(new (std::nothrow)
                                            std::uint32_t[static_cast<std::size_t>(bandDots)]);
  if (!band) return false;
  const int w = static_cast<int>(dotsWide);
  for (int first = 0; first < height; first += rowsPerBand) {
    const int rows = std::min(rowsPerBand, height - first);
    for (int r = 0; r < rows; ++r) {
      const std::uint32_t* from = topRow + (first + r) * rowStep;
      std::uint32_t* to = band.get() + std::int64_t{r} * fy * w;
      for (int sx = 0; sx < width; ++sx, to += fx) std::fill_n(to, fx, from[sx]);
      std::uint32_t* firstDotRow = band.get() + std::int64_t{r} * fy * w;
      for (int k = 1; k < fy; ++k) std::copy_n(firstDotRow, w, firstDotRow + std::int64_t{k} * w);
    }
    Blit(x, y + first * fy, w, rows * fy, band.get(), w);
  }
  return true;
}

// Null for a dead handle and for a context without a printer, which is how the document calls
// below reject both.
PrintTarget* PrinterTargetOf(HDC dc) {
  DcRec* context = LiveDC(dc);
  return context ? context->printer.get() : nullptr;
}

// Screen and memory contexts answer with the screen: its size and 96 dots per
// inch. A printer context answers with its target's resolution and
// printable area (0 when the target does not know its sheet). Anything
// else asked gives 0.
int GetDeviceCaps(HDC dc, int index) {
  DcRec* context = LiveDC(dc);
  if (!context) return 0;
  if (context->kind == DcRec::Kind::Printer) {
    switch (index) {
      case LOGPIXELSX: return context->printer->DotsPerInchX();
      case LOGPIXELSY: return context->printer->DotsPerInchY();
      case HORZRES: return context->printer->PrintableDotsX();
      case VERTRES: return context->printer->PrintableDotsY();
      default: return 0;
    }
  }
  switch (index) {
    case HORZRES: return ScreenSize().cx;
    case VERTRES: return ScreenSize().cy;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

int StartDocA(HDC printer, const DocInfo* info) {
  PrintTarget* target = PrinterTargetOf(printer);
  if (!target) return -1;
  // A missing info or name becomes an empty string, so StartDoc is never handed null.
  const char* name = info && info->docName ? info->docName : "";
  return target->StartDoc(name) ? 1 : -1;
}

int AbortDoc(HDC printer) {
  PrintTarget* target = PrinterTargetOf(printer);
  if (!target) return -1;
  target->AbortDoc();
  return 1;
}

int EndDoc(HDC printer) {
  PrintTarget* target = PrinterTargetOf(printer);
  if (!target) return -1;
  return target->EndDoc() ? 1 : -1;
}

}  // namespace plat
