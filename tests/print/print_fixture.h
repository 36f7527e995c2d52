// Printing tests: the reader window of the app tests' fixture book, a print
// service of our own whose printer contexts record what they receive, and
// an idle hook that works the print dialog with keys given in advance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/print/print_dialog.h"
#include "app/print/print_service.h"
#include "app/print/printer_target.h"
#include "tests/reader/reader_fixture.h"
#include "tests/print/process_helpers.h"

namespace printing {

namespace hl = plat::headless;

// What a recording printer context received, one entry per document. The
// bands of one picture are joined into one: X, Y, Width and Height cover
// them all, Pixels holds them while they fit in KeptPixels.
struct TRecordedDoc {
  std::string Name;
  int Blits = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;  // the picture the bands make
  std::vector<std::uint32_t> Pixels;        // its pixels, top row first
  bool Kept = true;                         // Pixels holds all of them
  std::int64_t LargestBand = 0;             // pixels in the largest transfer
  bool Joined = true;                       // every band continued the one before
  bool Ended = false;
  bool Aborted = false;
};
inline constexpr std::int64_t KeptPixels = std::int64_t{1} << 25;
struct TPrintLog {
  std::vector<TRecordedDoc> Docs;
  int StrayBlits = 0;  // transfers outside a document
  int ContextsMade = 0;
  int ContextsGone = 0;
  std::string Destination;  // the one the last context was made for
  // When set, sees every transfer as it comes (for pictures too large to keep).
  std::function<void(int x, int y, int w, int h, const std::uint32_t* pixels, int perRow)> OnBlit;
};

class TRecordingTarget : public TPrintTargetBase {
 public:
  TRecordingTarget(std::shared_ptr<TPrintLog> log, int dpiX, int dpiY, std::string failEnd,
                   std::vector<int> refuse)
      : log_(std::move(log)),
        dpiX_(dpiX),
        dpiY_(dpiY),
        failEnd_(std::move(failEnd)),
        refuse_(std::move(refuse)) {
    ++log_->ContextsMade;
  }
  ~TRecordingTarget() override { ++log_->ContextsGone; }
  int DotsPerInchX() const override { return dpiX_; }
  int DotsPerInchY() const override { return dpiY_; }
  bool StartDoc(const char* name) override {
    log_->Docs.push_back({});
    log_->Docs.back().Name = name;
    open_ = true;
    return true;
  }
  void Blit(int x, int y, int w, int h, const std::uint32_t* pixels, int perRow) override {
    if (!open_) {
      ++log_->StrayBlits;
      return;
    }
    if (log_->OnBlit) log_->OnBlit(x, y, w, h, pixels, perRow);
    TRecordedDoc& d = log_->Docs.back();
    d.LargestBand = std::max(d.LargestBand, std::int64_t{w} * h);
    if (d.Blits++ == 0) {
      d.X = x, d.Y = y, d.Width = w, d.Height = 0;
    } else if (x != d.X || w != d.Width || y != d.Y + d.Height) {
      d.Joined = false;
      d.Pixels.clear();
      d.X = x, d.Y = y, d.Width = w, d.Height = 0;
    }
    d.Height += h;
    if (std::int64_t{d.Width} * d.Height > KeptPixels) d.Kept = false;
    if (!d.Kept) {
      d.Pixels = {};
      return;
    }
    for (int row = 0; row < h; ++row)
      d.Pixels.insert(d.Pixels.end(), pixels + std::ptrdiff_t{row} * perRow,
                      pixels + std::ptrdiff_t{row} * perRow + w);
  }
  // The documents numbered in refuse_ (from 0) find no memory for their
  // picture, as if the band could not be made.
  bool BlitBlocks(int x, int y, int w, int h, const std::uint32_t* top, std::ptrdiff_t step, int fx,
                  int fy) override {
    if (std::find(refuse_.begin(), refuse_.end(), static_cast<int>(log_->Docs.size()) - 1) !=
        refuse_.end())
      return false;
    return TPrintTargetBase::BlitBlocks(x, y, w, h, top, step, fx, fy);
  }
  void AbortDoc() override {
    if (!open_) return;
    open_ = false;
    log_->Docs.back().Aborted = true;
  }
  bool EndDoc() override {
    if (!open_) return false;
    open_ = false;
    log_->Docs.back().Ended = true;
    if (failEnd_.empty()) return true;
    Fail(failEnd_);
    return false;
  }

 private:
  std::shared_ptr<TPrintLog> log_;
  int dpiX_, dpiY_;
  std::string failEnd_;
  std::vector<int> refuse_;
  bool open_ = false;
};

// Two recording destinations, "Desk" (the default) and "Hall".
class TRecordingService : public TPrintService {
 public:
  std::shared_ptr<TPrintLog> Log = std::make_shared<TPrintLog>();
  int DpiX = 300, DpiY = 300;
  std::string FailEnd;            // each EndDoc fails with this, when set
  bool RefuseDC = false;          // CreateDC gives no context
  std::vector<int> RefuseBlocks;  // documents (from 0) whose picture finds no memory
  std::string NoteText;           // the dialog's note
  std::string Note() const override { return NoteText; }
  int Asked = 0;         // Destinations calls
  std::string Notes[2];  // the destinations' notes

  std::vector<TPrintDestination> Destinations() override {
    ++Asked;
    return {{"desk", "Desk", false, true, Notes[0]}, {"hall", "Hall", false, false, Notes[1]}};
  }
  plat::HDC CreateDC(const TPrintDestination& d) override {
    Log->Destination = d.Name;
    if (RefuseDC) return nullptr;
    return plat::CreatePrinterDC(
        std::make_unique<TRecordingTarget>(Log, DpiX, DpiY, FailEnd, RefuseBlocks));
  }
};

// The dialog as it stood when it opened.
struct TSeenDialog {
  std::string Destination, From, To, Caption;
  std::uint16_t Min = 0, Max = 0;
};

class PrintTest : public fixture::ReaderTest {
 public:
  TRecordingService Service;
  // Keys typed into the dialog, one per idle call; when they run out while
  // it is still open, Escape (and DialogStuck is raised).
  std::vector<int> DialogKeys;
  // Or, when set, called at each idle call while the dialog is open.
  std::function<void(TPrintDialog&)> DialogStep;
  std::vector<TSeenDialog> Dialogs;
  bool DialogStuck = false;

  void SetUp() override {
    fixture::ReaderTest::SetUp();
    SetPrintService(&Service);
    hl::SetIdleHook([this] { return PrintIdle(); });
  }
  void TearDown() override {
    fixture::ReaderTest::TearDown();
    SetPrintService(nullptr);
  }

  bool PrintIdle() {
    TPrintDialog* d = OpenPrintDialog();
    if (!d) return Idle();
    if (step_ == 0) {
      TSeenDialog seen;
      seen.Destination = d->Destinations.empty() ? "" : d->Destinations[d->Chosen].Label;
      seen.From = d->FromText;
      seen.To = d->ToText;
      seen.Min = d->MinPage;
      seen.Max = d->MaxPage;
      hl::WindowView view;
      if (hl::Inspect(d->Handle, &view)) seen.Caption = view.caption;
      Dialogs.push_back(seen);
    }
    const std::size_t k = step_++;
    if (DialogStep) {
      DialogStep(*d);
    } else if (k < DialogKeys.size()) {
      hl::TypeKey(DialogKeys[k]);
    } else {
      DialogStuck = true;
      hl::TypeKey(plat::VK_ESCAPE);
    }
    return true;
  }

  // Presses and releases the reader's print button; the dialog then runs on
  // the keys given (and the final message is answered).
  void PrintWith(std::vector<int> keys) {
    DialogKeys = std::move(keys);
    step_ = 0;
    Click(10, 64);
  }

  // Runs the dialog alone on the keys given.
  int RunDialog(TPrintDlg& record, std::vector<int> keys) {
    DialogKeys = std::move(keys);
    step_ = 0;
    return PrintDlgA(&record);
  }
  // Or with DialogStep; count is the number of idle calls so far.
  int RunDialog(TPrintDlg& record, std::function<void(TPrintDialog&, std::size_t)> step) {
    DialogStep = [this, step](TPrintDialog& d) { step(d, step_ - 1); };
    step_ = 0;
    const int result = PrintDlgA(&record);
    DialogStep = nullptr;
    return result;
  }
  // A click at window coordinates of the dialog.
  static void ClickDialog(TPrintDialog& d, int x, int y) {
    hl::WindowView view;
    hl::Inspect(d.Handle, &view);
    hl::Click(view.rect.left + x, view.rect.top + y);
  }

  // Keys that type a number.
  static std::vector<int> Digits(const std::string& n) {
    std::vector<int> keys;
    for (char c : n) keys.push_back(c);
    return keys;
  }
  static std::vector<int> Range(const std::string& from, const std::string& to) {
    std::vector<int> keys = {plat::VK_TAB};
    for (int k : Digits(from)) keys.push_back(k);
    keys.push_back(plat::VK_TAB);
    for (int k : Digits(to)) keys.push_back(k);
    keys.push_back(plat::VK_RETURN);
    return keys;
  }

  // Whether the picture of a document is the page surface enlarged: every
  // block of fx x fy printer pixels holds the surface pixel it comes from.
  static ::testing::AssertionResult IsZoomOf(const TRecordedDoc& doc, const TXif& surface, int fx,
                                             int fy) {
    if (doc.Width != surface.Width * fx || doc.Height != surface.Height * fy)
      return ::testing::AssertionFailure() << "size " << doc.Width << " x " << doc.Height;
    for (int y = 0; y < doc.Height; ++y) {
      const std::uint32_t* row = doc.Pixels.data() + std::ptrdiff_t{y} * doc.Width;
      for (int x = 0; x < doc.Width; ++x)
        if (row[x] != surface.PixelAt(x / fx, y / fy))
          return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
    }
    return ::testing::AssertionSuccess();
  }

  // Whether a rendered sheet shows the page surface as blocks of fx x fy
  // dots with its top-left at (x0, y0), on white paper just around it.
  static ::testing::AssertionResult SheetShows(const TRaster& sheet, int x0, int y0,
                                               const TXif& surface, int fx, int fy) {
    const int w = surface.Width * fx, h = surface.Height * fy;
    if (x0 + w > sheet.Width || y0 + h > sheet.Height)
      return ::testing::AssertionFailure() << "sheet " << sheet.Width << " x " << sheet.Height;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (sheet.At(x0 + x, y0 + y) != surface.PixelAt(x / fx, y / fy))
          return ::testing::AssertionFailure()
                 << "dot " << x << ", " << y << ": " << std::hex << sheet.At(x0 + x, y0 + y)
                 << " for " << surface.PixelAt(x / fx, y / fy);
    const int around[][2] = {
        {x0 - 1, y0}, {x0, y0 - 1}, {x0 + w, y0 + h - 1}, {x0 + w - 1, y0 + h}};
    for (const auto& p : around) {
      if (p[0] < 0 || p[1] < 0 || p[0] >= sheet.Width || p[1] >= sheet.Height) continue;
      if (sheet.At(p[0], p[1]) != 0xFFFFFFu)
        return ::testing::AssertionFailure()
               << "not white beside the picture at " << p[0] << ", " << p[1];
    }
    return ::testing::AssertionSuccess();
  }

  // The page surface as the reader renders page i (then back to where it was).
  std::unique_ptr<TXif> SurfaceOf(int i) {
    const int before = Page();
    Reader->Book->SetPage(i);
    auto copy = std::make_unique<TXif>(Reader->Surface->Width(), Reader->Surface->Height(), false);
    Reader->Surface->View->CopyTo(*copy, 0, 0);
    Reader->Book->SetPage(before);
    return copy;
  }

 private:
  std::size_t step_ = 0;
};

}  // namespace printing
