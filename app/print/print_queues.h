// Print queues of the print scheduler (CUPS): listing them and a printer
// context target that sends each document to one as a PDF job.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/print/pdf_sheet.h"
#include "app/print/print_service.h"
#include "app/print/printer_target.h"

// The scheduler's queues, its default first, then the rest in its order.
// Names are "queue" or "queue/instance". Empty when no scheduler answers.
class TCupsQueues {
 public:
  TCupsQueues();  // asks the scheduler
  ~TCupsQueues();
  TCupsQueues(const TCupsQueues&) = delete;
  TCupsQueues& operator=(const TCupsQueues&) = delete;

  std::vector<TPrintDestination> List() const;
  // A target for the queue of that name, or null when there is none.
  std::unique_ptr<TPrintTargetBase> MakeTarget(const std::string& name) const;

 private:
  struct TDests;
  std::unique_ptr<TDests> dests_;
};

// The job name every document carries.
inline constexpr const char* PrintJobName = "Quillet page";
// Resolution assumed when a queue does not tell its own.
inline constexpr int DefaultPrinterDpi = 300;
