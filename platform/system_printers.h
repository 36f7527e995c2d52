// The printers the system itself keeps (the Windows spooler's), for the
// print service of a reader that prints through the system's own drivers.
// Linux readers ask the print scheduler above the platform and never call
// these: only the Windows backend defines them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace plat {

struct SystemPrinter {
  std::string Name;  // UTF-8, as the system names it
  bool IsDefault = false;
};

// The local and connected printers, the default first, then the rest in
// the system's order. Empty when there is none or the spooler does not
// answer.
std::vector<SystemPrinter> SystemPrinters();

// A target whose documents go to that printer, drawn by its driver at its
// own resolution. Never null: when the printer cannot be opened, every
// document fails at StartDoc, and Failure says why.
class SystemPrintTarget : public PrintTarget {
 public:
  // The first thing that went wrong with its documents, in words for the
  // user; empty while all went well.
  virtual std::string Failure() const = 0;
};
std::unique_ptr<SystemPrintTarget> OpenSystemPrinter(const std::string& name);

}  // namespace plat
