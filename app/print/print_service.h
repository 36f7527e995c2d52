// Where pages can be printed to, as the print dialog and the printing loop
// see it. The system's service lists the print queues of the local print
// scheduler (its default queue first) and, last, "PDF file"; tests replace it
// with their own. Portable: the printer contexts it makes are plain handles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/api.h"

// One place to print to, as the dialog lists it.
struct TPrintDestination {
  std::string Name;   // the service's own key for it
  std::string Label;  // what the dialog shows
  bool IsFile = false;
  bool IsDefault = false;
  // A line the dialog shows below the fields while this destination is
  // chosen (where a file goes, that no printer was found); may be empty.
  std::string Note;
};

inline constexpr const char* PdfFileLabel = "PDF file";
// The dialog's note when there is no print queue at all: the print
// scheduler's client library is missing or no scheduler answers.
inline constexpr const char* NoPrintServiceNote = "No print service was found.";

// The largest side, in printer dots, of a printed picture; a bigger sheet
// is not begun (sheet formats and printers take no more).
inline constexpr int MaxPrintSide = 32767;

class TPrintService {
 public:
  virtual ~TPrintService() = default;
  // The destinations in the order the dialog shows them. May take a moment
  // (it asks the print scheduler); never fails, at worst it is short.
  virtual std::vector<TPrintDestination> Destinations() = 0;
  // A printer context for one of the destinations listed last; null only
  // when no context can be made at all. Released with plat::DeleteDC.
  virtual plat::HDC CreateDC(const TPrintDestination& destination) = 0;
  // One line the dialog shows about the destinations (why there are so
  // few), or empty. Asked after Destinations.
  virtual std::string Note() const { return {}; }
};

// The service the dialog uses: the system's unless a test put its own.
TPrintService& PrintService();
// Replaces the service (not owned; null goes back to the system's).
void SetPrintService(TPrintService* service);
// The system's own service: print scheduler queues and "PDF file".
std::unique_ptr<TPrintService> MakeSystemPrintService();

// What went wrong so far with the documents of a printer context, the first
// failure only, in words for the user; empty when nothing did (also for a
// context that is not a printer context of ours).
std::string PrintFailure(plat::HDC printer);
