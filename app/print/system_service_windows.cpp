// The print service of the Windows reader. Printing through the system's
// own dialog and printers is not there yet: the dialog lists no
// destination and says so, and only Cancel ends it.
#include <memory>

#include "app/print/print_service.h"

namespace {

TPrintService* Replacement = nullptr;

class TNoPrintService : public TPrintService {
 public:
  std::vector<TPrintDestination> Destinations() override { return {}; }
  plat::HDC CreateDC(const TPrintDestination&) override { return nullptr; }
  std::string Note() const override { return NoPrintServiceNote; }
};

}  // namespace

std::unique_ptr<TPrintService> MakeSystemPrintService() { return std::make_unique<TNoPrintService>(); }

TPrintService& PrintService() {
  if (Replacement) return *Replacement;
  static std::unique_ptr<TPrintService> system = MakeSystemPrintService();
  return *system;
}

void SetPrintService(TPrintService* service) { Replacement = service; }

std::string PrintFailure(plat::HDC) { return {}; }
