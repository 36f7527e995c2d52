// Window and printer contexts, device capabilities and print documents.
#include "platform/common/gdi_objects.h"

namespace plat::detail {

HDC MakeWindowDC(HWND w) {
  if (!w) return nullptr;
  auto dc = std::make_unique<DcRec>(DcRec::Kind::Window);
  dc->window = w;
  return AdoptContext(std::move(dc));
}

void FreeWindowDC(HDC dc) {
  DcRec* context = LiveDC(dc);
  if (context && context->kind == DcRec::Kind::Window) DestroyContext(context);
}

HDC CreatePrinterDC(std::unique_ptr<PrintTarget> target) {
  if (!target) return nullptr;
  auto dc = std::make_unique<DcRec>(DcRec::Kind::Printer);
  dc->printer = std::move(target);
  return AdoptContext(std::move(dc));
}

PrintTarget* PrinterTargetOf(HDC dc) {
  DcRec* context = LiveDC(dc);
  return context ? context->printer.get() : nullptr;
}

}  // namespace plat::detail

namespace plat {

using namespace detail;

// Screen and memory contexts answer with the screen: its size and 96 dots per
// inch. A printer context answers with its target's resolution; its page size
// is not known to the layer, so HORZRES/VERTRES give 0 there. Anything else
// asked gives 0.
int GetDeviceCaps(HDC dc, int index) {
  DcRec* context = LiveDC(dc);
  if (!context) return 0;
  if (context->kind == DcRec::Kind::Printer) {
    switch (index) {
      case LOGPIXELSX: return context->printer->DotsPerInchX();
      case LOGPIXELSY: return context->printer->DotsPerInchY();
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
  const char* name = info && info->docName ? info->docName : "";
  return target->StartDoc(name) ? 1 : -1;
}

int EndDoc(HDC printer) {
  PrintTarget* target = PrinterTargetOf(printer);
  if (!target) return -1;
  return target->EndDoc() ? 1 : -1;
}

}  // namespace plat
