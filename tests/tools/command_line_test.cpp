// Every program on its command line as a user of the GNU tools types it:
// the option forms, "-" for standard input and output, and each file that
// cannot serve told as "program: PATH: reason" with its status.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tools_helpers.h"

namespace {

using tooltest::ReadBytes;
using tooltest::TRun;
using tooltest::WriteText;

const std::string App = std::string(QUILLET_BINARY_DIR) + "/app/";

class CommandLineTest : public tooltest::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    tooltest::WriteBytes(Path("small.book"), WriteBook(MakeSmallBook(3)));
    WriteText(Path("script"), "state\n");
  }
  // Runs a shell command line in the scratch folder; $T is the tools'
  // folder, $A the programs'.
  TRun Shell(const std::string& command) const {
    return tooltest::Run(
        {"/bin/sh", "-c", "export T=" + tooltest::Tool("") + " A=" + App + "; " + command}, Dir);
  }
};

// The option forms: each must do the tool's whole job.
TEST_F(CommandLineTest, OptionFormsStandardInputAndOutput) {
  tooltest::SmallPictures(Dir);
  WriteText(Path("small.qlt"), tooltest::SmallSource());
  const std::string bare = tooltest::BareReader();
  struct TCase {
    const char* Name;
    std::string Command;  // a shell command; its status must be 0
    std::string Expect;   // the whole output, or with a leading '~' a part of it
  };
  const std::vector<TCase> cases = {
      {"MakeOutputEquals",
       "$T/quillet-make --output=a.book small.qlt -q && $T/quillet-check -q a.book", ""},
      {"MakeOutputAttached",
       "$T/quillet-make -oa.book small.qlt --quiet && $T/quillet-check -q a.book", ""},
      {"MakeAbbreviated",
       "$T/quillet-make --out a.book --qui small.qlt && $T/quillet-check -q a.book", ""},
      {"MakeAfterDashDash",
       "cp small.qlt ./-s.qlt && $T/quillet-make -q -o a.book -- -s.qlt && test -s a.book", ""},
      {"MakePipe", "$T/quillet-make -q - -o - < small.qlt | $T/quillet-check -q -", ""},
      {"MakeSummaryToStderrWithStdout", "$T/quillet-make small.qlt -o - 2>&1 >/dev/null",
       "~-: 8 pages"},
      {"MakeSummary", "$T/quillet-make small.qlt -o a.book", "~a.book: 8 pages"},
      {"CheckStdin", "$T/quillet-check - < small.book", "~clean: no problems found"},
      {"CheckQuietClean", "$T/quillet-check --quiet small.book", ""},
      {"RenderToStdout", "$T/quillet-render small.book --page=1 -o - | head -c 4 | od -An -c",
       "~P   N   G"},
      {"RenderStdinAttached", "$T/quillet-render - -oone.png < small.book && test -s one.png", ""},
      {"BindPipe",
       "$T/quillet-bind - -o - --reader=" + bare + " < small.book > r && $T/quillet-check -q r",
       ""},
      {"BindBoundReaderAsBook",
       "$T/quillet-bind small.book -o r1 --reader " + bare +
           " && $T/quillet-bind r1 -or2 --reader " + bare + " && cmp r1 r2",
       ""},
      {"DriveBookFromStdin", "$A/quillet-drive - script < small.book", "~page=0"},
      {"DriveScriptFromStdin", "echo state | $A/quillet-drive small.book -", "~page=0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun run = Shell(c.Command);
    EXPECT_EQ(run.Status, 0) << run.Output;
    if (!c.Expect.empty() && c.Expect[0] == '~') {
      EXPECT_NE(run.Output.find(c.Expect.substr(1)), std::string::npos) << run.Output;
    } else {
      EXPECT_EQ(run.Output, c.Expect);
    }
  }
}

struct TProgram {
  std::string Name, Path;
  std::vector<std::string> Before, After;  // arguments around the file
};

std::vector<TProgram> BookReaders(const std::string& dir) {
  std::vector<TProgram> programs = {
      {"quillet-check", tooltest::Tool("quillet-check"), {}, {}},
      {"quillet-render", tooltest::Tool("quillet-render"), {}, {"-o", dir + "/out.png"}},
      {"quillet-bind",
       tooltest::Tool("quillet-bind"),
       {},
       {"-o", dir + "/out", "--reader", tooltest::BareReader()}},
      {"quillet-drive", App + "quillet-drive", {}, {dir + "/script"}},
  };
  // The reader refuses the file before it opens a window.
  if (std::filesystem::exists(App + "quillet-reader"))
    programs.push_back({"quillet-reader", App + "quillet-reader", {}, {}});
  return programs;
}

// A file only root may read: the run drops to nobody when the tests are root.
// Nobody may not reach the tests' pinned font configuration in the build
// tree (a clone in a private folder), and fontconfig would say so: the run
// goes without it, as nothing here draws text.
TRun RunUnprivileged(std::vector<std::string> argv, const std::string& dir) {
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                               "--clear-groups", "/usr/bin/env", "-u", "FONTCONFIG_FILE"});
  return tooltest::Run(argv, dir);
}

// A run given the file: the unreadable one ("secret") unprivileged.
TRun RunOn(const std::string& file, const std::vector<std::string>& argv, const std::string& dir) {
  return file == "secret" ? RunUnprivileged(argv, dir) : tooltest::Run(argv, dir);
}

// Whether the unprivileged run can start program at all: a build tree in a
// private folder (the quick start's clones) is closed to nobody, and there
// the unreadable file cannot be tried.
bool UnprivilegedCanRun(const std::string& program) {
  if (geteuid() != 0) return true;
  return RunUnprivileged({"/bin/sh", "-c", "test -x \"$0\"", program}, "/").Status == 0;
}

TEST_F(CommandLineTest, EveryFileErrorNamesTheFileAndTheReason) {
  ASSERT_EQ(chmod(Dir.c_str(), 0755), 0);
  std::filesystem::create_directory(Path("folder"));
  WriteText(Path("secret"), "x");
  ASSERT_EQ(chmod(Path("secret").c_str(), 0), 0);
  std::filesystem::copy_file(tooltest::BareReader(), Path("bare"));
  if (geteuid() == 0) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/setpriv"));
  }
  struct TFile {
    std::string File, Reason;
  };
  const std::vector<TFile> files = {{"missing.book", "No such file or directory"},
                                    {"folder", "Is a directory"},
                                    {"secret", "Permission denied"},
                                    {"bare", "this is a reader with no book bound into it"}};
  std::vector<TProgram> programs = BookReaders(Dir);
  programs.push_back(
      {"quillet-make", tooltest::Tool("quillet-make"), {}, {"-o", Path("out.book")}});
  for (const TProgram& p : programs) {
    for (const TFile& f : files) {
      if (p.Name == "quillet-make" && f.File == "bare")
        continue;  // a source is text: its header is wrong
      if (f.File == "secret" && !UnprivilegedCanRun(p.Path)) continue;
      SCOPED_TRACE(p.Name + " " + f.File);
      std::vector<std::string> argv = {p.Path};
      argv.insert(argv.end(), p.Before.begin(), p.Before.end());
      argv.push_back(f.File);
      argv.insert(argv.end(), p.After.begin(), p.After.end());
      const TRun run = RunOn(f.File, argv, Dir);
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Output, p.Name + ": " + f.File + ": " + f.Reason + "\n");
    }
  }
  // The files a tool reads besides: the drive's script (a usage error, 2),
  // the bare reader to bind into.
  for (const TFile& f : std::vector<TFile>(files.begin(), files.begin() + 3)) {
    SCOPED_TRACE(f.File);
    if (f.File == "secret" && !UnprivilegedCanRun(App + "quillet-drive")) continue;
    TRun run = RunOn(f.File, {App + "quillet-drive", "small.book", f.File}, Dir);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, "quillet-drive: " + f.File + ": " + f.Reason + "\n");
    run =
        RunOn(f.File,
              {tooltest::Tool("quillet-bind"), "small.book", "-o", "out", "--reader", f.File}, Dir);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, "quillet-bind: " + f.File + ": " + f.Reason + "\n");
  }
}

TEST_F(CommandLineTest, OutputErrorsNameTheFileNotATemporaryOne) {
  std::filesystem::create_directory(Path("folder"));
  tooltest::SmallPictures(Dir);
  WriteText(Path("small.qlt"), tooltest::SmallSource());
  const std::string bare = tooltest::BareReader();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{tooltest::Tool("quillet-make"), "small.qlt", "-q", "-o", "no-dir/a.book"},
       "quillet-make: no-dir/a.book: No such file or directory\n"},
      {{tooltest::Tool("quillet-bind"), "small.book", "-o", "no-dir/river", "--reader", bare},
       "quillet-bind: no-dir/river: No such file or directory\n"},
      {{tooltest::Tool("quillet-bind"), "small.book", "-o", "folder", "--reader", bare},
       "quillet-bind: folder: Is a directory\n"},
      {{tooltest::Tool("quillet-render"), "small.book", "-o", "no-dir/p.png"},
       "quillet-render: no-dir/p.png: No such file or directory\n"},
  };
  for (const auto& [argv, message] : cases) {
    SCOPED_TRACE(argv[0]);
    const TRun run = tooltest::Run(argv, Dir);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Output, message);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
}

TEST_F(CommandLineTest, EveryProgramNamesTheBadOption) {
  std::vector<TProgram> programs = BookReaders(Dir);
  programs.push_back({"quillet-make", tooltest::Tool("quillet-make"), {}, {}});
  for (const TProgram& p : programs) {
    SCOPED_TRACE(p.Name);
    const TRun run = tooltest::Run({p.Path, "small.book", "--bogus"}, Dir);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output.rfind(p.Name + ": unknown option '--bogus'\nusage: " + p.Name + " ", 0),
              0u)
        << run.Output;
  }
}

// The progress bar is drawn on a terminal only, and without control
// sequences nowhere: script(1) gives the compiler a terminal.
TEST_F(CommandLineTest, NoControlSequencesOnADumbTerminalOrAPipe) {
  tooltest::SmallPictures(Dir);
  WriteText(Path("small.qlt"), tooltest::SmallSource());
  for (const std::string& command :
       {std::string("TERM=dumb script -qec '$T/quillet-make small.qlt -o a.book' /dev/null"),
        std::string("TERM=xterm $T/quillet-make small.qlt -o a.book 2>&1 | cat")}) {
    SCOPED_TRACE(command);
    const TRun run = Shell(command);
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output.find('\x1b'), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("a.book: 8 pages"), std::string::npos) << run.Output;
  }
  // A terminal that takes them gets the bar (the test above is not empty).
  const TRun bar = Shell("TERM=xterm script -qec '$T/quillet-make small.qlt -o a.book' /dev/null");
  EXPECT_NE(bar.Output.find("\r\x1b[K"), std::string::npos) << bar.Output;
}

}  // namespace
