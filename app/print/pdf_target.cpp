/*
 * Builds one in-memory sheet per document: StartDoc creates it, both kinds of blit draw on it, and
 * EndDoc takes out its bytes for Deliver; sheet_ is null whenever no document is open.
 */
#include "app/print/pdf_target.h"

#include "app/print/print_queues.h"

bool TPdfTarget::StartDoc(const char* name) {
  BeginDocument(name && *name ? name : PrintJobName);
  sheet_ = std::make_unique<TPdfSheet>(Geometry);
  // The sheet's constructor reports trouble only through Error, so a missing cairo shows here.
  if (!sheet_->Error().empty()) {
    Fail(SheetFailure() + sheet_->Error());
    sheet_.reset();
    return false;
  }
  return true;
}

void TPdfTarget::Blit(int x, int y, int width, int height, const std::uint32_t* pixels,
                      int pixelsPerRow) {
  if (!sheet_) return;  // drawing outside a document goes nowhere
  if (!sheet_->Place(x, y, width, height, pixels, pixelsPerRow))
    Fail(PlaceFailure() + sheet_->Error());
}

bool TPdfTarget::BlitBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                            std::ptrdiff_t rowStep, int fx, int fy) {
  if (!sheet_) return false;
  if (sheet_->PlaceBlocks(x, y, width, height, topRow, rowStep, fx, fy)) return true;
  Fail(PlaceFailure() + sheet_->Error());
  return false;
}

bool TPdfTarget::EndDoc() {
  if (!sheet_) return false;
  std::vector<unsigned char> pdf;
  const bool made = sheet_->Finish(pdf);
  // Copied because the sheet is destroyed on the next line, before Fail needs the text.
  const std::string sheetError = sheet_->Error();
  sheet_.reset();
  if (!made) {
    Fail(SheetFailure() + sheetError);
    return false;
  }
  return Deliver(pdf);
}
