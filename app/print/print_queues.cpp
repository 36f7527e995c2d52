// Print queues of the print scheduler and the target that sends documents to
// one. Each document is made as a one-page PDF in memory and submitted as a
// job of its own; nothing is sent before the document is complete, so a
// failure half-way leaves no half job behind.
#include "app/print/print_queues.h"

#include <algorithm>
#include <cmath>

#include "app/print/pdf_target.h"
#include "app/print/print_libraries.h"

namespace {

// Only called where the library is known to be there: the queues exist
// only when it is.
const TCupsLibrary& Cups() { return *CupsLibrary(); }

// The element count travels with the pointer because cupsFreeDests needs the length of the array
// it releases. An empty pointer never runs the deleter, so a list that was never filled does not
// touch the library.
struct DestsDeleter {
  int count = 0;
  void operator()(cups_dest_t* d) const { Cups().cupsFreeDests(count, d); }
};
using DestsPtr = std::unique_ptr<cups_dest_t, DestsDeleter>;

struct InfoDeleter {
  void operator()(cups_dinfo_t* i) const { Cups().cupsFreeDestInfo(i); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// Builds the key that both List and MakeTarget use, so a name taken from the list finds its queue
// again. Queue "office" with instance "draft" gives "office/draft"; a null or empty instance adds
// no slash.
std::string DestName(const cups_dest_t& d) {
  std::string name = d.name ? d.name : "";
  if (d.instance && *d.instance) name += std::string("/") + d.instance;
  return name;
}

std::string LastError() {
  const char* text = Cups().cupsLastErrorString();
  return text && *text ? text : "no reason given";
}

// The queue's default resolution in dots per inch, or 0 when it says none.
int QueueDpi(cups_dest_t* dest, cups_dinfo_t* info, int axis) {
  if (!info) return 0;
  ipp_attribute_t* a =
      Cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
  if (!a || Cups().ippGetValueTag(a) != IPP_TAG_RESOLUTION) return 0;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int x = Cups().ippGetResolution(a, 0, &y, &units);
  double dpi = axis == 0 ? x : y;
  if (units == IPP_RES_PER_CM) dpi *= 2.54;
  if (!(dpi > 0) || dpi > 100000) return 0;
  return static_cast<int>(std::lround(dpi));
}

TSheetGeometry QueueSheet(cups_dest_t* dest, cups_dinfo_t* info) {
  TSheetGeometry g;  // A4, whole sheet, until the queue tells otherwise
  const int x = QueueDpi(dest, info, 0), y = QueueDpi(dest, info, 1);
  g.DotsPerInchX = x > 0 ? x : DefaultPrinterDpi;
  g.DotsPerInchY = y > 0 ? y : (x > 0 ? x : DefaultPrinterDpi);
  cups_size_t size{};
  if (info &&
      Cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT,
                                     &size) &&
      size.width > 0 && size.length > 0) {
    g.Width = size.width;
    g.Length = size.length;
    g.Left = size.left >= 0 && size.left < size.width ? size.left : 0;
    g.Top = size.top >= 0 && size.top < size.length ? size.top : 0;
  }
  return g;
}

class TCupsTarget : public TPdfTarget {
 public:
  explicit TCupsTarget(const cups_dest_t& dest)
      : TPdfTarget(TSheetGeometry{}), name_(DestName(dest)) {
    cups_dest_t* copy = nullptr;
    const int count = Cups().cupsCopyDest(const_cast<cups_dest_t*>(&dest), 0, &copy);
    dest_ = DestsPtr(copy, DestsDeleter{count});
    if (dest_) info_.reset(Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_.get()));
    Geometry = QueueSheet(dest_.get(), info_.get());
  }

 protected:
  void BeginDocument(const std::string& name) override { title_ = name; }
  std::string SheetFailure() const override {
    return "The page for \"" + name_ + "\" could not be made: ";
  }
  bool Deliver(const std::vector<unsigned char>& pdf) override { return Submit(pdf); }

 private:
  bool Submit(const std::vector<unsigned char>& pdf) {
    if (!dest_) {
      Fail("The printer \"" + name_ + "\" is not known to the print service.");
      return false;
    }
    // The print service may have come up after the dialog asked it.
    if (!info_) info_.reset(Cups().cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_.get()));
    if (!info_) {
      Fail("The print service cannot be reached for \"" + name_ + "\": " + LastError());
      return false;
    }
    int job = 0;
    if (Cups().cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), &job, title_.c_str(),
                                 0, nullptr) > IPP_STATUS_OK_CONFLICTING ||
        job <= 0) {
      Fail("The printer \"" + name_ + "\" did not accept the job: " + LastError());
      return false;
    }
    if (Cups().cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest_.get(), info_.get(), job,
                                     title_.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                     1) != HTTP_STATUS_CONTINUE) {
      Fail("The printer \"" + name_ + "\" did not accept the page: " + LastError());
      Cups().cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_.get(), job);
      return false;
    }
    bool sent = true;
    constexpr std::size_t Block = 65536;
    for (std::size_t done = 0; sent && done < pdf.size(); done += Block) {
      const std::size_t n = std::min(Block, pdf.size() - done);
      sent = Cups().cupsWriteRequestData(CUPS_HTTP_DEFAULT,
                                         reinterpret_cast<const char*>(pdf.data() + done),
                                         n) == HTTP_STATUS_CONTINUE;
    }
    // Finishing also reads the answer when sending stopped half-way.
    const ipp_status_t status =
        Cups().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest_.get(), info_.get());
    if (!sent || status > IPP_STATUS_OK_CONFLICTING) {
      Fail("The printer \"" + name_ + "\" did not take the page: " + LastError());
      Cups().cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest_.get(), job);
      return false;
    }
    return true;
  }

  std::string name_;
  std::string title_ = PrintJobName;
  DestsPtr dest_{nullptr, DestsDeleter{0}};
  InfoPtr info_;
};

}  // namespace

// Keeps the CUPS types out of the header. The count is held here for the loops and again in the
// deleter for freeing.
struct TCupsQueues::TDests {
  DestsPtr list{nullptr, DestsDeleter{0}};
  int count = 0;
};

TCupsQueues::TCupsQueues() : dests_(std::make_unique<TDests>()) {
  // Leaves the count at 0, so List returns nothing and MakeTarget null without calling Cups().
  if (!CupsLibrary()) return;  // no print service on this machine
  cups_dest_t* list = nullptr;
  const int count = Cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
  dests_->count = count > 0 ? count : 0;
  dests_->list = DestsPtr(list, DestsDeleter{count > 0 ? count : 0});
}

TCupsQueues::~TCupsQueues() = default;

std::vector<TPrintDestination> TCupsQueues::List() const {
  std::vector<TPrintDestination> out;
  // The first pass takes the default queue, the second the others, each in the scheduler's order:
  // a, b (default), c becomes b, a, c. Entries without a name are skipped.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < dests_->count; ++i) {
      const cups_dest_t& d = dests_->list.get()[i];
      if (!d.name || (d.is_default != 0) != (pass == 0)) continue;
      TPrintDestination dest;
      dest.Name = DestName(d);
      dest.Label = dest.Name;
      dest.IsDefault = d.is_default != 0;
      out.push_back(dest);
    }
  }
  return out;
}

std::unique_ptr<TPrintTargetBase> TCupsQueues::MakeTarget(const std::string& name) const {
  for (int i = 0; i < dests_->count; ++i) {
    const cups_dest_t& d = dests_->list.get()[i];
    if (d.name && DestName(d) == name) return std::make_unique<TCupsTarget>(d);
  }
  return nullptr;
}
