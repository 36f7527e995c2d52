// The "PDF file" destination: where the files go, their names, and what
// they show when drawn at the destination's resolution.
#include <cups/cups.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/print/pdf_file_destination.h"
#include "app/print/print_libraries.h"
#include "tests/common/spawn.h"
#include "tests/print/print_fixture.h"

namespace printing {
namespace {

// The message with its reason (the lines after the first) joined again where
// the window's width broke it (at spaces, each of which became a line break).
std::string Joined(const std::string& text) {
  const std::size_t first = text.find("\r\n");
  if (first == std::string::npos) return text;
  std::string out = text.substr(0, first + 2);
  for (std::size_t i = first + 2; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace fs = std::filesystem;
using namespace fixture;

class PdfFile : public PrintTest {
 public:
  std::string Home;
  std::unique_ptr<TPrintService> System = MakeSystemPrintService();

  void SetUp() override {
    PrintTest::SetUp();
    Home = Dir + "/home";
    fs::create_directories(Home);
    Remember("HOME", Home);
    // No print scheduler answers here: the list is "PDF file" alone.
    Remember("CUPS_SERVER", Dir + "/no-scheduler.sock");
    Remember("CUPS_SERVERROOT", Dir);
    cupsSetServer(nullptr);
    SetPrintService(System.get());
  }
  void TearDown() override {
    PrintTest::TearDown();
    cupsSetServer(nullptr);
  }
  void Documents(const std::string& value) {
    WriteText(Dir + "/config/user-dirs.dirs",
              "# written by the test\nXDG_DOCUMENTS_DIR=\"" + value + "\"\n");
  }
};

TEST_F(PdfFile, TheDocumentsFolderComesFromTheUserDirsFile) {
  struct Case {
    const char* file;  // user-dirs.dirs; null: none
    std::string expected;
  } cases[] = {
      {nullptr, "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/Papers"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n  XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"  \n", "/My Papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "!/srv/papers"},
      {"XDG_DOCUMENTS_DIR=\"papers\"\n", "/Documents"},      // neither $HOME nor absolute
      {"# XDG_DOCUMENTS_DIR=\"$HOME/No\"\n", "/Documents"},  // a comment
      {"XDG_DOCUMENTS_DIR=$HOME/Bare\n", "/Documents"},      // not quoted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "none");
    fs::remove(Dir + "/config/user-dirs.dirs");
    if (c.file) WriteText(Dir + "/config/user-dirs.dirs", c.file);
    const std::string expected =
        c.expected.rfind("!", 0) == 0 ? c.expected.substr(1) : Home + c.expected;
    EXPECT_EQ(DocumentsFolder(), expected);
  }
  // A relative configuration folder is not used.
  Documents("$HOME/Papers");
  Remember("XDG_CONFIG_HOME", "config");
  EXPECT_EQ(DocumentsFolder(), Home + "/Documents");
  fs::create_directories(Home + "/.config");
  WriteText(Home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dot\"\n");
  EXPECT_EQ(DocumentsFolder(), Home + "/Dot");
}

// With no scheduler answering, "PDF file" is all there is: the service's
// note says that no print service was found, the destination's where the
// files go (the home folder written as ~).
TEST_F(PdfFile, ItsNoteTellsTheFolderAndThatNoPrintServiceWasFound) {
  Documents("$HOME/My Papers");
  const std::vector<TPrintDestination> list = System->Destinations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Label, "PDF file");
  EXPECT_EQ(list[0].Note, "PDF files go to ~/My Papers");
  EXPECT_EQ(System->Note(), "No print service was found.");
  Documents("/srv/papers");
  EXPECT_EQ(System->Destinations()[0].Note, "PDF files go to /srv/papers");
}

TEST_F(PdfFile, NewFilesNeverReplaceOrFollowExistingOnes) {
  const std::string folder = Home + "/made/on/demand";
  std::string error;
  const std::vector<unsigned char> a = {'a'}, b = {'b'}, c = {'c'};
  EXPECT_EQ(WriteNewPdf(folder, "Quillet page", a, error), folder + "/Quillet page.pdf");
  EXPECT_EQ(WriteNewPdf(folder, "Quillet page", b, error), folder + "/Quillet page (2).pdf");
  // A link under the next name, pointing at a file that does not exist yet.
  fs::create_symlink(Home + "/victim", folder + "/Quillet page (3).pdf");
  EXPECT_EQ(WriteNewPdf(folder, "Quillet page", c, error), folder + "/Quillet page (4).pdf");
  EXPECT_FALSE(fs::exists(Home + "/victim"));
  EXPECT_EQ(ReadText(folder + "/Quillet page.pdf"), "a");
  EXPECT_EQ(ReadText(folder + "/Quillet page (2).pdf"), "b");
  EXPECT_EQ(ReadText(folder + "/Quillet page (4).pdf"), "c");
  // A folder that cannot be: a file stands where it would go.
  WriteText(Home + "/plain", "x");
  EXPECT_EQ(WriteNewPdf(Home + "/plain/sub", "Quillet page", a, error), "");
  EXPECT_FALSE(error.empty());
}

TEST_F(PdfFile, ThePdfFileDestinationIsListedLast) {
  const std::vector<TPrintDestination> list = System->Destinations();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().Label, "PDF file");
  EXPECT_TRUE(list.back().IsFile);
  EXPECT_EQ(list.size(), 1u);  // no scheduler answers
}

// Each document becomes a PDF of its own whose page, drawn at 300 dots per
// inch, shows the page surface as 3 x 3 blocks at the sheet's top-left.
TEST_F(PdfFile, EachDocumentIsAFileShowingThePagePixelExact) {
  Documents("$HOME/My Papers");
  const std::string folder = Home + "/My Papers";
  fs::create_directories(folder);
  WriteText(folder + "/Quillet page.pdf", "someone else's");
  Start(MakeBook(12));
  PrintWith(PrintTest::Range("2", "3"));
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].Destination, "PDF file");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, "Printing completed");
  EXPECT_EQ(ReadText(folder + "/Quillet page.pdf"), "someone else's");
  EXPECT_FALSE(fs::exists(folder + "/Quillet page (4).pdf"));
  const std::string files[] = {folder + "/Quillet page (2).pdf", folder + "/Quillet page (3).pdf"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(fs::exists(files[k]));
    EXPECT_EQ(ReadText(files[k]).rfind("%PDF-", 0), 0u);
    TRaster sheet;
    ASSERT_TRUE(RenderPdf(files[k], 300, Dir, sheet)) << ReadText(Dir + "/mutool.log");
    EXPECT_EQ(sheet.Width, 2481);  // A4 at 300 dpi, parts of a dot drawn whole
    EXPECT_EQ(sheet.Height, 3508);
    EXPECT_TRUE(SheetShows(sheet, 0, 0, *SurfaceOf(2 + k), 3, 3));
  }
}

// A 4000 x 4000 page does not fit an A4 sheet even at a dot per pixel: it
// is made smaller to fit the sheet's width, and the sheet shows all of it
// (once it showed the top-left 827 pixels), the message says so.
TEST_F(PdfFile, APageLargerThanTheSheetIsPrintedWholeAndSmaller) {
  Documents("$HOME/Documents");
  fs::create_directories(Home + "/Documents");
  hl::SetScreenSize(4100, 4100);
  BookSpec book = MakeBook(3);
  book.Header.BookWidth = book.Header.BookHeight = 4000;
  book.Header.RightMargin = 25;  // single pages
  Start(book);
  PrintWith({plat::VK_RETURN});
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text,
            "Printing completed\r\nPages larger than the sheet were printed smaller to fit it.");
  const std::string file = Home + "/Documents/Quillet page.pdf";
  ASSERT_TRUE(fs::exists(file));
  TRaster sheet;
  ASSERT_TRUE(RenderPdf(file, 300, Dir, sheet)) << ReadText(Dir + "/mutool.log");
  EXPECT_EQ(sheet.Width, 2481);
  EXPECT_EQ(sheet.Height, 3508);
  const std::unique_ptr<TXif> page = SurfaceOf(0);
  ASSERT_EQ(page->Width, 4000);
  EXPECT_TRUE(SheetShows(sheet, 0, 0, *page->Zoom(2480, 2480), 1, 1));
}

// The address space limited to just above what the reader holds: the
// sheet's copy of a 4000 x 4000 page picture cannot be had. The document is
// abandoned (no file, nothing blank), the message says why, the reader
// goes on. In a child process; not under the address sanitizer, whose
// shadow memory takes more address space than any limit allows.
TEST_F(PdfFile, NoMemoryForTheSheetIsToldAndNothingIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address space limit does not work with the address sanitizer";
#else
  hl::SetScreenSize(4100, 4100);
  BookSpec book = MakeBook(3);
  book.Header.BookWidth = book.Header.BookHeight = 4000;
  book.Header.RightMargin = 25;               // single pages
  if (testspawn::ChildRole() == "limited") {  // in a fresh process
    Start(book);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{held + (rlim_t{32} << 20), held + (rlim_t{32} << 20)};
    setrlimit(RLIMIT_AS, &limit);
    PrintWith({plat::VK_RETURN});
    const bool told =
        Messages.size() == 1 &&
        Joined(Messages[0].Text) ==
            "Printing completed\r\nThe page could not be put into the PDF file: there is not "
            "enough memory for the picture";
    const bool nothing = !fs::exists(Home + "/Documents") || fs::is_empty(Home + "/Documents");
    std::_Exit((told ? 0 : 1) | (nothing ? 0 : 2));
  }
  const int status = testspawn::RunFresh("limited");
  ASSERT_GE(status, 0) << "the child did not end";
  ASSERT_LT(status, 128) << "ended by signal " << status - 128;
  EXPECT_EQ(status & 1, 0) << "the message did not say why";
  EXPECT_EQ(status & 2, 0) << "a file was written";
#endif
}

TEST_F(PdfFile, AFolderThatCannotBeWrittenIsToldOnTheSecondLine) {
  WriteText(Home + "/plain", "x");
  Documents("$HOME/plain/sub");
  Start(MakeBook());
  PrintWith({plat::VK_RETURN});
  ASSERT_EQ(Messages.size(), 1u);
  const std::string prefix =
      "Printing completed\r\nThe PDF file could not be written in " + Home + "/plain/sub: ";
  EXPECT_EQ(Joined(Messages[0].Text).substr(0, prefix.size()), prefix);
  EXPECT_GT(Joined(Messages[0].Text).size(), prefix.size());  // and why
}

// A machine without the print scheduler's client library: the dialog offers
// "PDF file" alone and says in one line why; without cairo, printing ends
// with the usual message and a line naming what is missing.
TEST_F(PdfFile, MissingPrintLibrariesLeaveThePdfFileAndSaySo) {
  struct Restore {
    ~Restore() { UsePrintLibraries(CupsSoname, CairoSoname); }
  } restore;
  UsePrintLibraries("libquillet-test-no-cups.so.2", CairoSoname);
  const std::vector<TPrintDestination> list = System->Destinations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Label, "PDF file");
  EXPECT_EQ(System->Note(), "No print service was found.");

  UsePrintLibraries(CupsSoname, "libquillet-test-no-cairo.so.2");
  Documents("$HOME/Papers");
  Start(MakeBook());
  PrintWith({plat::VK_RETURN});
  ASSERT_EQ(Messages.size(), 1u);
  const std::string prefix = "Printing completed\r\n";
  EXPECT_EQ(Messages[0].Text.substr(0, prefix.size()), prefix);
  // Broken to the window's width: no line is cut at its edge.
  EXPECT_EQ(FitMessageLines(Messages[0].Text), Messages[0].Text);
  EXPECT_NE(Joined(Messages[0].Text).find("the PDF library cairo (libcairo.so.2) is not installed"),
            std::string::npos)
      << Messages[0].Text;
  EXPECT_FALSE(fs::exists(Home + "/Papers/Quillet page.pdf"));
}

}  // namespace
}  // namespace printing
