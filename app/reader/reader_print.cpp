// Printing the book's pages: every page of the chosen range is shown in the
// window, rendered, and sent as one picture in a print document of its own,
// each pixel a block of whole printer dots.
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "app/reader/reader.h"
#include "app/print/print_dialog.h"
#include "app/print/print_service.h"
#include "app/print/print_blocks.h"
#include "dialogs/message_window.h"

using namespace plat;

namespace {

inline constexpr const char* PrintDocumentName = "Quillet page";
inline constexpr const char* PrintedText = "Printing completed";
inline constexpr const char* PrintedCaption = "Quillet";
inline constexpr const char* ScaledToSheetText =
    "Pages larger than the sheet were printed smaller to fit it.";

// Screen pixels are 1/96 inch; a printer of fewer dots than that still gets
// one dot per pixel rather than an empty picture.
int ScaleFactor(int dotsPerInch) { return dotsPerInch >= 96 ? dotsPerInch / 96 : 1; }

bool Printing = false;

}  // namespace

void TQuillet::PrintPages() {
  // The dialog runs a nested loop in which the print button can be released
  // again; one printing at a time.
  if (Printing || !BookUsable() || !Surface) return;
  struct Scope {
    Scope() { Printing = true; }
    ~Scope() { Printing = false; }
  } scope;

  const std::int32_t last = Book->PageCount() - 1;
  TPrintDlg pd;
  pd.Owner = Handle;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION;
  pd.FromPage = pd.ToPage = static_cast<std::uint16_t>(Book->CurrentIndex());
  pd.MinPage = 0;
  pd.MaxPage = static_cast<std::uint16_t>(last > 0xFFFF ? 0xFFFF : last);
  pd.Copies = 1;
  if (PrintDlgA(&pd) == 0) return;

  const std::int32_t saved = Book->CurrentIndex();
  std::string failure;  // ours; the printer context keeps its own
  bool scaled = false;  // a page was printed smaller to fit its sheet
  // The record's numbers come from the dialog; a page past the book's end
  // would show "THE END" instead of a page, so the range stops at the end.
  for (std::uint32_t i = pd.FromPage; i <= pd.ToPage && static_cast<std::int32_t>(i) <= last; ++i) {
    Book->SetPage(static_cast<std::int32_t>(i));
    RenderPage();
    // A page larger than the sheet is made to fit it, never cut: smaller
    // whole blocks first, the picture itself smaller only below 1:1.
    const TSheetFit fit = FitToSheet(Surface->Width(), Surface->Height(),
                                     ScaleFactor(GetDeviceCaps(pd.DC, LOGPIXELSX)),
                                     ScaleFactor(GetDeviceCaps(pd.DC, LOGPIXELSY)),
                                     GetDeviceCaps(pd.DC, HORZRES), GetDeviceCaps(pd.DC, VERTRES));
    const int fx = fit.Fx, fy = fit.Fy;
    std::unique_ptr<TXif> shrunk;
    if (fit.ShrunkWidth > 0) {
      try {
        shrunk = Surface->View->Zoom(fit.ShrunkWidth, fit.ShrunkHeight);
      } catch (const std::bad_alloc&) {
        if (failure.empty()) failure = "There is not enough memory to print the pages.";
        continue;
      }
    }
    const tview& picture = shrunk ? static_cast<const tview&>(*shrunk) : *Surface->View;
    const std::int64_t w = std::int64_t{picture.Width} * fx;
    const std::int64_t h = std::int64_t{picture.Height} * fy;
    // A sheet that cannot be made is not begun, and one that fails while it
    // is made is abandoned: nothing blank is ever delivered. The next page
    // is still tried (memory may be there for a smaller one).
    if (w > MaxPrintSide || h > MaxPrintSide) {
      if (failure.empty()) failure = "The pages are too large for this printer's resolution.";
      continue;
    }
    DocInfo di;
    di.docName = PrintDocumentName;
    if (StartDocA(pd.DC, &di) <= 0) continue;  // the context knows why
    // Blocks of exactly fx x fy dots per pixel, from the surface itself.
    if (!PrintBlocks(pd.DC, picture, fx, fy)) {
      AbortDoc(pd.DC);
      if (failure.empty()) failure = "There is not enough memory to print the pages.";
      continue;
    }
    // Told only of a page that went out smaller, not of one that failed.
    if (EndDoc(pd.DC) > 0 && fit.Scaled) scaled = true;
  }
  Book->SetPage(saved);
  PumpWindowMessage();

  std::string what = PrintFailure(pd.DC);
  if (what.empty()) what = failure;
  DeleteDC(pd.DC);
  pd.DC = nullptr;
  // The message is shown whatever happened; what went wrong, if anything,
  // follows on lines of its own, broken to the window's width (the reason
  // names libraries and files, longer than a line). It carries the
  // program's name as its title, as every message does: an empty one left
  // the desktop's task list with a nameless entry.
  std::string text = PrintedText;
  if (!what.empty()) text += "\r\n" + FitMessageLines(what);
  if (scaled) text += std::string("\r\n") + FitMessageLines(ScaledToSheetText);
  RunMessage(text, PrintedCaption, {"Ok"});
}
