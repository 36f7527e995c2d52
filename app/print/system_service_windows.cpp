// The print service of the Windows reader: the spooler's printers (its
// default first), each printed through its own driver. There is no "PDF
// file" of ours here: the system offers its own PDF printer.
#include <memory>

#include "app/print/print_service.h"
#include "platform/system_printers.h"

namespace {

class TSpoolerService : public TPrintService {
 public:
  std::vector<TPrintDestination> Destinations() override {
    // Asked afresh each time the dialog opens: printers come and go.
    std::vector<TPrintDestination> list;
    for (const plat::SystemPrinter& printer : plat::SystemPrinters()) {
      TPrintDestination dest;
      dest.Name = dest.Label = printer.Name;
      dest.IsDefault = printer.IsDefault;
      list.push_back(dest);
    }
    found_ = !list.empty();
    return list;
  }
  std::string Note() const override { return found_ ? std::string() : NoPrintServiceNote; }
  plat::HDC CreateDC(const TPrintDestination& destination) override {
    return plat::CreatePrinterDC(plat::OpenSystemPrinter(destination.Name));
  }

 private:
  bool found_ = false;
};

}  // namespace

std::unique_ptr<TPrintService> MakeSystemPrintService() {
  return std::make_unique<TSpoolerService>();
}

std::string PrintFailure(plat::HDC printer) {
  auto* spooled = dynamic_cast<plat::SystemPrintTarget*>(plat::PrinterTargetOf(printer));
  return spooled ? spooled->Failure() : std::string();
}
