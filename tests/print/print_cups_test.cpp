// Printing through a real print scheduler: the test starts its own on a
// private socket with a scratch configuration, adds queues that write their
// output to files, prints through the reader and draws what came out.
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/print/print_queues.h"
#include "tests/print/print_fixture.h"

namespace printing {
namespace {

namespace fs = std::filesystem;
using namespace fixture;

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr const char* Lpadmin = "/usr/sbin/lpadmin";
constexpr const char* Cupsreject = "/usr/sbin/cupsreject";
constexpr const char* Cupsaccept = "/usr/sbin/cupsaccept";
constexpr const char* GenericPdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
constexpr const char* Queue = "Quillet-Test";  // the default
constexpr const char* OtherQueue = "Another-Queue";

// The queue's driver file gives 600 dpi and Letter (612 x 792 points) with a
// printable area from 18 points left and 36 points down.
constexpr int QueueDpi = 600;
constexpr int SheetWidth = 612 * QueueDpi / 72, SheetHeight = 792 * QueueDpi / 72;
constexpr int OriginX = 18 * QueueDpi / 72, OriginY = 36 * QueueDpi / 72;

bool SocketAnswers(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A print scheduler of our own, for the whole test program.
struct TScheduler {
  std::string Dir, Socket, Log;
  pid_t Pid = -1;
  std::string Problem;  // why it could not be started

  std::string Output(const std::string& queue) const { return Dir + "/out/" + queue + ".pdf"; }

  bool Admin(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {Lpadmin};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, Log) == 0;
  }

  bool AddQueue(const std::string& name) {
    return Admin({"-p", name, "-E", "-v", "file://" + Output(name), "-P", Dir + "/ppd/pdf.ppd"});
  }

  void Start() {
    for (const char* p : {Cupsd, Lpadmin, Mutool, GenericPdfPpd})
      if (!fs::exists(p))
        Problem += std::string(p) + " is missing (scripts/setup.sh installs it). ";
    if (!Problem.empty()) return;
    char pattern[] = "/tmp/ql-cups-XXXXXX";
    if (!mkdtemp(pattern)) {
      Problem = "no scratch folder";
      return;
    }
    Dir = pattern;
    chmod(Dir.c_str(), 0755);  // the filters run as another user
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "ppd"}) {
      fs::create_directories(Dir + "/" + sub);
      chmod((Dir + "/" + sub).c_str(), 0777);
    }
    Socket = Dir + "/cups.sock";
    Log = Dir + "/log/test.log";
    WriteText(
        Dir + "/cupsd.conf",
        "Listen " + Socket +
            "\nLogLevel warn\nBrowsing Off\nBrowseLocalProtocols none\n"
            "DefaultAuthType None\nWebInterface No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
            "</Policy>\n");
    std::string files = "FileDevice Yes\nServerRoot " + Dir + "\nRequestRoot " + Dir +
                        "/spool\nTempDir " + Dir + "/tmp\nCacheDir " + Dir + "/cache\nStateDir " +
                        Dir + "/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n" +
                        "AccessLog " + Dir + "/log/access_log\nErrorLog " + Dir +
                        "/log/error_log\nPageLog " + Dir + "/log/page_log\nPrintcap " + Dir +
                        "/printcap\n";
    if (getuid() != 0) {
      // Not root: the scheduler runs its filters as ourselves.
      if (const passwd* pw = getpwuid(getuid())) files += std::string("User ") + pw->pw_name + "\n";
      if (const group* gr = getgrgid(getgid())) files += std::string("Group ") + gr->gr_name + "\n";
    }
    WriteText(Dir + "/cups-files.conf", files);
    // The generic PDF driver file without its job-control lines writes
    // clean PDF (no printer job language around it).
    std::istringstream ppd(ReadText(GenericPdfPpd));
    std::string clean, line;
    while (std::getline(ppd, line))
      if (line.rfind("*JCLBegin:", 0) != 0 && line.rfind("*JCLToPDFInterpreter:", 0) != 0 &&
          line.rfind("*JCLEnd:", 0) != 0)
        clean += line + "\n";
    WriteText(Dir + "/ppd/pdf.ppd", clean);

    setenv("CUPS_SERVER", Socket.c_str(), 1);
    setenv("CUPS_SERVERROOT", Dir.c_str(), 1);  // no client.conf or lpoptions of the machine
    cupsSetServer(nullptr);
    Pid = Spawn({Cupsd, "-f", "-c", Dir + "/cupsd.conf", "-s", Dir + "/cups-files.conf"},
                Dir + "/log/cupsd.out");
    for (int i = 0; i < 200 && !SocketAnswers(Socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!SocketAnswers(Socket)) {
      Problem = "the scheduler did not start: " + ReadText(Dir + "/log/cupsd.out") +
                ReadText(Dir + "/log/error_log");
      return;
    }
    if (!AddQueue(OtherQueue) || !AddQueue(Queue) || !Admin({"-d", Queue}))
      Problem = "the queues could not be added: " + ReadText(Log);
  }

  void Stop() {
    StopProcess(Pid);
    Pid = -1;
    unsetenv("CUPS_SERVER");
    unsetenv("CUPS_SERVERROOT");
    cupsSetServer(nullptr);
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }

  // Waits until the queue has no job left to do (at most a minute).
  bool WaitIdle(const std::string& queue) const {
    for (int i = 0; i < 1200; ++i) {
      cups_job_t* jobs = nullptr;
      const int active =
          cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active > 0 ? active : 0, jobs);
      if (active == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::vector<std::string> CompletedTitles(const std::string& queue) const {
    cups_job_t* jobs = nullptr;
    const int n =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_COMPLETED);
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i)
      if (jobs[i].state == IPP_JSTATE_COMPLETED)
        titles.push_back(jobs[i].title ? jobs[i].title : "");
    cupsFreeJobs(n > 0 ? n : 0, jobs);
    return titles;
  }
};

TScheduler* Scheduler = nullptr;

// The queue's target, but each document waits for its job to be done and
// keeps what the queue wrote (each job replaces the queue's output file).
struct TSheets {
  std::vector<std::string> Files;
  int Dpi = 0;
};

class TCollectingTarget : public TPrintTargetBase {
 public:
  TCollectingTarget(std::unique_ptr<TPrintTargetBase> inner, std::string queue, TSheets& sheets)
      : inner_(std::move(inner)), queue_(std::move(queue)), sheets_(sheets) {
    sheets_.Dpi = inner_->DotsPerInchX();
  }
  int DotsPerInchX() const override { return inner_->DotsPerInchX(); }
  int DotsPerInchY() const override { return inner_->DotsPerInchY(); }
  bool StartDoc(const char* name) override { return inner_->StartDoc(name); }
  void Blit(int x, int y, int w, int h, const std::uint32_t* p, int perRow) override {
    inner_->Blit(x, y, w, h, p, perRow);
  }
  bool BlitBlocks(int x, int y, int w, int h, const std::uint32_t* top, std::ptrdiff_t step, int fx,
                  int fy) override {
    return inner_->BlitBlocks(x, y, w, h, top, step, fx, fy);
  }
  void AbortDoc() override { inner_->AbortDoc(); }
  bool EndDoc() override {
    const bool ok = inner_->EndDoc();
    if (!ok) return false;
    const std::string out = Scheduler->Output(queue_);
    if (!Scheduler->WaitIdle(queue_)) return ok;
    const std::string kept =
        Scheduler->Dir + "/out/sheet" + std::to_string(sheets_.Files.size()) + ".pdf";
    std::error_code ec;
    fs::rename(out, kept, ec);
    if (!ec) sheets_.Files.push_back(kept);
    return ok;
  }
  std::string Failure() const override { return inner_->Failure(); }

 private:
  std::unique_ptr<TPrintTargetBase> inner_;
  std::string queue_;
  TSheets& sheets_;
};

// The scheduler's queues, as the system's service lists them, with the
// collecting target around each.
class TQueueService : public TPrintService {
 public:
  TSheets Sheets;
  std::vector<TPrintDestination> Destinations() override {
    queues_ = std::make_unique<TCupsQueues>();
    return queues_->List();
  }
  plat::HDC CreateDC(const TPrintDestination& d) override {
    auto target = queues_->MakeTarget(d.Name);
    if (!target) return nullptr;
    return plat::CreatePrinterDC(
        std::make_unique<TCollectingTarget>(std::move(target), d.Name, Sheets));
  }

 private:
  std::unique_ptr<TCupsQueues> queues_;
};

class Cups : public PrintTest {
 public:
  TQueueService Queues;

  static void SetUpTestSuite() {
    Scheduler = new TScheduler;
    Scheduler->Start();
  }
  static void TearDownTestSuite() {
    Scheduler->Stop();
    delete Scheduler;
    Scheduler = nullptr;
  }
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_TRUE(Scheduler->Problem.empty()) << Scheduler->Problem;
    Remember("HOME", Dir);  // no lpoptions of the user's
    cupsSetServer(nullptr);
    SetPrintService(&Queues);
  }
};

TEST_F(Cups, TheSystemListsTheDefaultQueueFirstAndThePdfFileLast) {
  const std::unique_ptr<TPrintService> service = MakeSystemPrintService();
  const std::vector<TPrintDestination> list = service->Destinations();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Label, Queue);
  EXPECT_TRUE(list[0].IsDefault);
  EXPECT_EQ(list[1].Label, OtherQueue);
  EXPECT_FALSE(list[1].IsDefault);
  EXPECT_EQ(list[2].Label, "PDF file");
  // Queues were found: no note from the service; the file's says where.
  EXPECT_EQ(list[2].Note.rfind("PDF files go to ", 0), 0u) << list[2].Note;
  EXPECT_EQ(service->Note(), "");
}

// A range printed through the reader: one job "Quillet page" per index,
// each sheet showing its page surface as 6 x 6 dots, unscaled, at the
// printable area's corner.
TEST_F(Cups, ARangePrintsOneJobPerPagePixelExact) {
  Start(MakeBook(12));
  PrintWith(PrintTest::Range("2", "3"));
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].Destination, Queue);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Printing completed");
  EXPECT_EQ(Queues.Sheets.Dpi, QueueDpi);
  EXPECT_EQ(Scheduler->CompletedTitles(Queue), std::vector<std::string>(2, "Quillet page"));
  ASSERT_EQ(Queues.Sheets.Files.size(), 2u) << ReadText(Scheduler->Dir + "/log/error_log");
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::string& file = Queues.Sheets.Files[static_cast<std::size_t>(k)];
    EXPECT_EQ(ReadText(file).rfind("%PDF-", 0), 0u);  // no job language in front
    TRaster sheet;
    ASSERT_TRUE(RenderPdf(file, QueueDpi, Scheduler->Dir, sheet))
        << ReadText(Scheduler->Dir + "/mutool.log");
    EXPECT_EQ(sheet.Width, SheetWidth);
    EXPECT_EQ(sheet.Height, SheetHeight);
    EXPECT_TRUE(SheetShows(sheet, OriginX, OriginY, *SurfaceOf(2 + k), 6, 6));
  }
}

TEST_F(Cups, AQueueThatRefusesJobsIsToldOnTheSecondLine) {
  ASSERT_EQ(RunProgram({Cupsreject, Queue}, Scheduler->Log), 0);
  Start(MakeBook());
  PrintWith({plat::VK_RETURN});
  ASSERT_EQ(RunProgram({Cupsaccept, Queue}, Scheduler->Log), 0);
  ASSERT_EQ(Messages.size(), 1u);
  const std::string prefix =
      std::string("Printing completed\r\nThe printer \"") + Queue + "\" did not accept the job: ";
  EXPECT_EQ(Messages[0].Text.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(Queues.Sheets.Files.empty());
}

TEST_F(Cups, ASchedulerGoneAfterTheDialogDoesNotHangTheReader) {
  Start(MakeBook());
  // The dialog lists the queues; then the scheduler cannot be reached.
  DialogStep = [this](TPrintDialog&) {
    Remember("CUPS_SERVER", Dir + "/gone.sock");
    cupsSetServer(nullptr);
    DialogStep = nullptr;
    hl::TypeKey(plat::VK_RETURN);
  };
  Click(10, 64);
  ASSERT_EQ(Messages.size(), 1u);
  const std::string prefix =
      std::string("Printing completed\r\nThe print service cannot be reached for \"") + Queue +
      "\": ";
  EXPECT_EQ(Messages[0].Text.substr(0, prefix.size()), prefix);
  EXPECT_GT(Messages[0].Text.size(), prefix.size());  // and why
  cupsSetServer(nullptr);
}

}  // namespace
}  // namespace printing
