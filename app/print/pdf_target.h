// A printer context target that makes each document a one-page PDF: the
// sheet is begun at StartDoc, filled by Blit and handed to Deliver at
// EndDoc. The print queues and the "PDF file" destination differ only in
// where the finished PDF goes and how they word a failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/print/pdf_sheet.h"
#include "app/print/printer_target.h"

class TPdfTarget : public TPrintTargetBase {
 public:
  int DotsPerInchX() const override { return Geometry.DotsPerInchX; }
  int DotsPerInchY() const override { return Geometry.DotsPerInchY; }
  int PrintableDotsX() const override { return Geometry.PrintableDotsX(); }
  int PrintableDotsY() const override { return Geometry.PrintableDotsY(); }
  bool StartDoc(const char* name) override;
  void Blit(int x, int y, int width, int height, const std::uint32_t* pixels,
            int pixelsPerRow) override;
  bool BlitBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                  std::ptrdiff_t rowStep, int fx, int fy) override;
  bool EndDoc() override;
  void AbortDoc() override { sheet_.reset(); }

 protected:
  explicit TPdfTarget(const TSheetGeometry& geometry) : Geometry(geometry) {}
  // The document's name, never empty (the job name stands in).
  virtual void BeginDocument(const std::string& name) = 0;
  // What the user reads before the sheet's own reason, when the sheet could
  // not be made or a picture could not be placed on it.
  virtual std::string SheetFailure() const = 0;
  virtual std::string PlaceFailure() const { return SheetFailure(); }
  // Sends or stores one finished document; false (after Fail) when it could
  // not be done.
  virtual bool Deliver(const std::vector<unsigned char>& pdf) = 0;

  TSheetGeometry Geometry;

 private:
  std::unique_ptr<TPdfSheet> sheet_;
};
