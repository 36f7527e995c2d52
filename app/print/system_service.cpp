// The system's print service: the print scheduler's queues and "PDF file".
#include <cstdlib>
#include <memory>

#include "app/print/print_libraries.h"
#include "app/print/print_queues.h"
#include "app/print/pdf_file_destination.h"
#include "app/print/print_service.h"
#include "app/print/printer_target.h"

namespace {

inline constexpr const char* PdfFileName = "\x01pdf-file";  // no queue is called this

// The folder as the user knows it: the home folder written as ~.
std::string ShortFolder(const std::string& folder) {
  const char* home = std::getenv("HOME");
  const std::string h = home ? home : "";
  if (!h.empty() && h != "/" && folder.compare(0, h.size() + 1, h + "/") == 0)
    return "~" + folder.substr(h.size());
  return folder;
}

class TSystemPrintService : public TPrintService {
 public:
  std::vector<TPrintDestination> Destinations() override {
    // Asked afresh each time the dialog opens: queues come and go.
    queues_ = std::make_unique<TCupsQueues>();
    std::vector<TPrintDestination> list = queues_->List();
    TPrintDestination file;
    file.Name = PdfFileName;
    file.Label = PdfFileLabel;
    file.IsFile = true;
    file.Note = "PDF files go to " + ShortFolder(DocumentsFolder());
    foundQueues_ = !list.empty();
    list.push_back(file);
    return list;
  }

  // No queue at all, whether the client library is missing or no scheduler
  // answered: "PDF file" alone, and the dialog says why.
  std::string Note() const override {
    return CupsLibrary() && foundQueues_ ? std::string() : NoPrintServiceNote;
  }

  plat::HDC CreateDC(const TPrintDestination& destination) override {
    std::unique_ptr<TPrintTargetBase> target;
    if (destination.IsFile)
      target = MakePdfFileTarget();
    else if (queues_)
      target = queues_->MakeTarget(destination.Name);
    if (!target) return nullptr;
    return plat::CreatePrinterDC(std::move(target));
  }

 private:
  std::unique_ptr<TCupsQueues> queues_;
  bool foundQueues_ = false;  // the last Destinations listed a queue
};

}  // namespace

std::unique_ptr<TPrintService> MakeSystemPrintService() {
  return std::make_unique<TSystemPrintService>();
}

std::string PrintFailure(plat::HDC printer) {
  auto* ours = dynamic_cast<TPrintTargetBase*>(plat::PrinterTargetOf(printer));
  return ours ? ours->Failure() : std::string();
}
