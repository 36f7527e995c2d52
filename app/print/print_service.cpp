// The service the print dialog asks, on either system: a test's stand-in
// when one is set, else the system's own, made once on first use.
#include "app/print/print_service.h"

namespace {

TPrintService* Replacement = nullptr;

}  // namespace

TPrintService& PrintService() {
  if (Replacement) return *Replacement;
  static std::unique_ptr<TPrintService> system = MakeSystemPrintService();
  return *system;
}

void SetPrintService(TPrintService* service) { Replacement = service; }
