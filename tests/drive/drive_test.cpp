// quillet-drive end to end: the real program on the headless backend, a
// fixture book, scripts, its output and exit status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "tests/reader/reader_fixture.h"

// Runs the built quillet-drive as a child process and judges it by its exit status, its two output
// streams, the settings it leaves and the pictures it writes. Each run goes through RunDrive,
// which stores the script, spawns the program with the test's own environment, waits for it and
// reads the captured streams back. Lines then splits the output so that each state command can be
// matched to its own line. Tests that are not about the greeting call GreetingSeen before the run,
// because an open message takes the script lines meant for the reader.
extern char** environ;

namespace fixture {
namespace {

struct DriveRun {
  // Stays -1 when the program could not be spawned, which no test expects.
  int Status = -1;
  std::string Out, Err;
};

class DriveProgram : public ReaderTest {
 public:
  std::string BookPath;

  void SetUp() override {
    ReaderTest::SetUp();
    BookPath = Dir + "/book.quillet";
    WriteFile(BookPath, WriteBook(MakeBook()));
  }

  static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs quillet-drive BOOK SCRIPT with the script given as text (through a
  // file, or through standard input when viaStdin).
  DriveRun RunDrive(const std::string& script, bool viaStdin = false,
                    const std::string& book = "") {
    const std::string scriptPath = Dir + "/script.txt";
    std::ofstream(scriptPath) << script;
    std::string program = std::string(QUILLET_BINARY_DIR) + "/app/quillet-drive";
    std::string bookArg = book.empty() ? BookPath : book;
    std::string scriptArg = viaStdin ? "-" : scriptPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (viaStdin) posix_spawn_file_actions_addopen(&actions, 0, scriptPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (Dir + "/out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (Dir + "/err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {program.data(), bookArg.data(), scriptArg.data(), nullptr};
    pid_t pid = 0;
    DriveRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadFile(Dir + "/out");
    run.Err = ReadFile(Dir + "/err");
    return run;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line end and gives no extra line after the last one: "a\nb\n" makes two
    // lines, and empty output none.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(DriveProgram, StateShowsThePageWindowFadeAndMessage) {
  GreetingSeen();
  DriveRun r = RunDrive("state\nkey Enter\nstate\nmove 20 20\nwait 100\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_EQ(lines[0].rfind("page=0 window=172,159,340,450 fadestep=65535 fadelevel=0 hover=0 ", 0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find(" message=\"\""), std::string::npos);
  EXPECT_EQ(lines[1].rfind("page=1 window=172,159,680,450 ", 0), 0u) << lines[1];
  EXPECT_NE(lines[2].find(" fadestep=-8 fadelevel=16 hover=1 "), std::string::npos) << lines[2];
  // The script ended: the reader was closed as the system would, storing the page.
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "1");
}

TEST_F(DriveProgram, MessagesBlockAndTakeTheNextLines) {
  // First start: the greeting is up before the reader shows; its lines go to it.
  DriveRun r = RunDrive("state\nshot-message " + Dir + "/greeting.png\nkey Enter\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 2u) << r.Out;
  // The backslashes are doubled because the state line prints line breaks as the characters \r and
  // \n, which keeps a long message on one output line.
  EXPECT_NE(lines[0].find("message=\"Congratulations, this is your first Quillet!\\r\\nMove your "
                          "mouse over the page to discover hidden buttons.\\r\\nThis message will "
                          "not appear again.\\r\\nThank you.\""),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("message=\"\""), std::string::npos) << lines[1];
  const std::string png = ReadFile(Dir + "/greeting.png");
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with an eight-byte signature whose bytes 1 to 3 are these letters.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(DriveProgram, ShotsAreTheWindowsPixels) {
  GreetingSeen();
  DriveRun r = RunDrive("shot " + Dir + "/cover.png\nkey Enter\nshot " + Dir + "/spread.png\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string cover = ReadFile(Dir + "/cover.png"), spread = ReadFile(Dir + "/spread.png");
  // The height ends at byte 23, so more than 24 bytes make both reads below stay inside the
  // string.
  ASSERT_GT(cover.size(), 24u);
  ASSERT_GT(spread.size(), 24u);
  // Width and height from the IHDR chunk (big-endian at bytes 16 and 20).
  auto be32 = [](const std::string& s, int at) {
    // Each char is made unsigned before it is widened. 450 is 0x01C2, and where char is signed its
    // byte C2 would otherwise spread ones over the upper bits.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<unsigned char>(s[at + 3]);
  };
  EXPECT_EQ(be32(cover, 16), 340u);
  EXPECT_EQ(be32(cover, 20), 450u);
  EXPECT_EQ(be32(spread, 16), 680u);
}

TEST_F(DriveProgram, F4EndsTheReaderWithItsStatus) {
  GreetingSeen();
  // The first Down goes from page 0 to 1 and the second moves on by a spread to 3, the page stored
  // when F4 ends the reader.
  DriveRun r = RunDrive("key Down\nkey Down\nkey F4\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(r.Out.empty()) << r.Out;  // the reader ended before the last line
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "3");
}

TEST_F(DriveProgram, TheScriptMayComeOnStandardInput) {
  GreetingSeen();
  DriveRun r = RunDrive("key 13\nstate\n", /*viaStdin=*/true);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("page=1 ", 0), 0u) << r.Out;
}

TEST_F(DriveProgram, ALineThatDoesNotParseStopsWithStatusTwo) {
  GreetingSeen();
  DriveRun r = RunDrive("key Enter\nstate\n\n# fine\nfly 1 2\nstate\n");
  EXPECT_EQ(r.Status, 2);
  EXPECT_NE(r.Err.find("line 5"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("fly 1 2"), std::string::npos) << r.Err;
  EXPECT_EQ(Lines(r.Out).size(), 1u) << r.Out;  // what came before ran
}

TEST_F(DriveProgram, TheScreenLinesAtTheTopSetTheScreenTheReaderStartsOn) {
  GreetingSeen();
  DriveRun r = RunDrive("screen 1280 1024\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Centred as a 680 x 450 spread on 1280 x 1024.
  EXPECT_NE(r.Out.find("window=300,287,340,450"), std::string::npos) << r.Out;
}

TEST_F(DriveProgram, TheEndShowsAsTheOpenMessage) {
  WriteSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage", "11");
  GreetingSeen();
  DriveRun r =
      RunDrive("key Enter\nstate\nshot-message " + Dir + "/end.png\nclick 338 135\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 2u) << r.Out;
  EXPECT_NE(lines[0].find("page=11 "), std::string::npos);
  EXPECT_NE(lines[0].find("message=\"THE END\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("message=\"\""), std::string::npos) << lines[1];  // Ok clicked
  EXPECT_GT(ReadFile(Dir + "/end.png").size(), 8u);
}

TEST_F(DriveProgram, AScriptEndingUnderAnOpenMessageClosesItThenTheReader) {
  GreetingSeen();
  // V opens the build date message and no line closes it. The stored page then shows that the
  // reader behind it was also shut in the normal way.
  DriveRun r = RunDrive("key Down\nkey V\nstate\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("message=\"Build date:\\r\\n  10/18/2001, 00:42:32 AM\""), std::string::npos)
      << r.Out;
  EXPECT_EQ(ReadSetting(BooksKeyFor("Fixture Book", "1"), "LastViewedPage"), "1");
}

TEST_F(DriveProgram, AnUnusableBookEndsWithStatusOne) {
  const std::string bad = Dir + "/bad.quillet";
  WriteFile(bad, std::vector<std::uint8_t>(100, 7));
  // The error is shown as a message, so state can report it and Enter closes it; the same text
  // also goes to the error stream.
  DriveRun r = RunDrive("state\nkey Enter\n", false, bad);
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("message=\"This book cannot be opened:\\r\\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("This book cannot be opened:"), std::string::npos) << r.Err;
  // A book that failed to open must leave no settings behind.
  EXPECT_TRUE(std::filesystem::is_empty(Dir + "/config"));
}

TEST_F(DriveProgram, UsageErrorsAreStatusTwo) {
  DriveRun r = RunDrive("state\n", false, Dir + "/missing.quillet");
  EXPECT_EQ(r.Status, 1);  // the book cannot be opened: the reader's own status
  const std::string program = std::string(QUILLET_BINARY_DIR) + "/app/quillet-drive";
  EXPECT_EQ(std::system((program + " >/dev/null 2>&1").c_str()) >> 8, 2);
  EXPECT_EQ(
      std::system((program + " " + BookPath + " " + Dir + "/none.txt >/dev/null 2>&1").c_str()) >>
          8,
      2);
}

}  // namespace
}  // namespace fixture
