// How the real reader ends when the desktop ends it: SIGTERM at logout,
// SIGHUP, the X server going away, the reader's connection cut by another
// client. Each time the page shown is stored and the status is 0; and a
// request the X server refuses is said on standard error and the reader
// carries on. Each test has an X server of its own (one of them kills it).
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/scenarios/scenario_runs.h"
#include "tests/sdl_reader/reader_on_x.h"

namespace {

using namespace readeronx;

class ReaderEnding : public ReaderOnX {
 protected:
  std::unique_ptr<scenario::TXServer> server_ = std::make_unique<scenario::TXServer>();
  std::string display_, window_;

  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    display_ = d ? d : "";
    ASSERT_TRUE(server_->Start()) << server_->Error;
    setenv("DISPLAY", server_->Display.c_str(), 1);  // the reader's, xdotool's and the grabs'
    ReaderOnX::SetUp();
  }

  void TearDown() override {
    ReaderOnX::TearDown();
    setenv("DISPLAY", display_.c_str(), 1);
  }

  // Started, the cover shown, then turned to the second spread (page 3).
  void StartAndTurnTwice() {
    ASSERT_TRUE(Start());
    window_ = WindowOfReader();
    ASSERT_FALSE(window_.empty()) << "no reader window";
    Shell("xdotool key Return Return");
    ASSERT_TRUE(WaitFor([&] {
      const auto spread = sdltest::GrabScreen(172, 159, 680, 450);
      return !spread.empty() && spread[30 * 680 + 130] == 0x00AA4400;
    })) << "the second spread did not show";
  }

  std::string StoredPage() { return ReadSetting(BooksKeyFor("Xvfb Book", "1"), "LastViewedPage"); }
};

enum class Ending { Term, Hangup, ServerGone, ClientKilled };

class EndsBy : public ReaderEnding, public ::testing::WithParamInterface<Ending> {};

// At once after the turn, well before the reader would store the page of
// its own accord.
TEST_P(EndsBy, StoresThePageShownAndExitsWithZero) {
  StartAndTurnTwice();
  switch (GetParam()) {
    case Ending::Term: kill(pid_, SIGTERM); break;
    case Ending::Hangup: kill(pid_, SIGHUP); break;
    case Ending::ServerGone: server_.reset(); break;
    case Ending::ClientKilled: Shell("xdotool windowkill " + window_); break;
  }
  EXPECT_EQ(EndedWith(8000), 0) << Errors();
  EXPECT_EQ(StoredPage(), "3");
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
  const char* const names[] = {"Sigterm", "Sighup", "XServerGone", "ConnectionKilled"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, EndsBy,
                         ::testing::Values(Ending::Term, Ending::Hangup, Ending::ServerGone,
                                           Ending::ClientKilled),
                         EndingName);

// Killed outright, the reader has still stored the page once it stayed a
// moment.
TEST_F(ReaderEnding, APageShownForAMomentIsStoredBeforeAnyEnding) {
  StartAndTurnTwice();
  ASSERT_TRUE(WaitFor([&] { return StoredPage() == "3"; }, 5000)) << StoredPage();
  kill(pid_, SIGKILL);
  EXPECT_EQ(EndedWith(8000), 128 + SIGKILL);
  EXPECT_EQ(StoredPage(), "3");
}

// The window manager goes while the reader has the keyboard: the reader
// takes it back, and keys turn the page again without a click.
TEST_F(ReaderEnding, KeysReachTheReaderAfterTheWindowManagerWent) {
  server_ = std::make_unique<scenario::TXServer>();
  ASSERT_TRUE(server_->Start("openbox")) << server_->Error;
  setenv("DISPLAY", server_->Display.c_str(), 1);
  ASSERT_TRUE(Start());
  ASSERT_FALSE(WindowOfReader().empty()) << "no reader window";
  server_->StopWindowManager();
  ASSERT_TRUE(WaitFor([&] {
    return Shell("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") ==
               std::string::npos ||
           Shell("xdotool search --class openbox 2>/dev/null").empty();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shell("xdotool mousemove 5 5 key Return");  // the pointer off the window: keys go where the focus
                                              // is
  EXPECT_TRUE(WaitFor([&] {
    const auto spread = sdltest::GrabScreen(172, 159, 680, 450);
    return !spread.empty() && spread[30 * 680 + 130] == 0x00AA2200;
  })) << "the key did not reach the reader";
  Shell("xdotool key F4");
  EXPECT_EQ(EndedWith(8000), 0);
  EXPECT_EQ(StoredPage(), "1");
}

// One request to the reader's control channel; its answer line.
std::string Control(const std::string& path, const std::string& request) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string line = request + "\n";
    if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
      char c;
      while (read(fd, &c, 1) == 1 && c != '\n') answer += c;
    }
  }
  close(fd);
  return answer;
}

// Another client takes the reader's window into a window of its own that
// it never maps, as a window manager does before it shows its frame, and
// gives it back after a moment (its save-set). Meanwhile the About box
// closes and the reader asks for the focus on a window that cannot be seen:
// the server refuses (BadMatch in X_SetInputFocus, which ended the reader
// under one window manager). The refusal is said and the reader goes on: a
// click turns the page, and the page is stored when it closes.
TEST_F(ReaderEnding, ARefusedRequestIsSaidAndTheReaderCarriesOn) {
  const std::string control = dir_ + "/control";
  setenv("QUILLET_CONTROL", control.c_str(), 1);
  const bool started = Start();
  unsetenv("QUILLET_CONTROL");
  ASSERT_TRUE(started);
  const std::string reader = WindowOfReader();
  ASSERT_FALSE(reader.empty()) << "no reader window";
  Shell("xdotool mousemove 222 184 click 1");  // the About button at (50, 25)
  ASSERT_TRUE(WaitFor([&] {
    return Control(control, "state").find("message=\"\"") == std::string::npos;
  })) << "no About box";
  const std::string hide =
      "import ctypes, time\n"
      "x = ctypes.CDLL('libX11.so.6')\n"
      "x.XOpenDisplay.restype = ctypes.c_void_p\n"
      "x.XCreateSimpleWindow.restype = ctypes.c_ulong\n"
      "x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + "
      "[ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2\n"
      "x.XDefaultRootWindow.restype = ctypes.c_ulong\n"
      "x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]\n"
      "d = x.XOpenDisplay(None)\n"
      "frame = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1024, 768, 0, 0, 0)\n"
      "w = ctypes.c_ulong(" +
      reader +
      ")\n"
      "x.XAddToSaveSet(ctypes.c_void_p(d), w)\n"
      "x.XReparentWindow(ctypes.c_void_p(d), w, ctypes.c_ulong(frame), 172, 159)\n"
      "x.XSync(ctypes.c_void_p(d), 0)\n"
      "open('" +
      dir_ +
      "/hidden', 'w').close()\n"
      "time.sleep(1.5)\n";
  std::ofstream(dir_ + "/hide.py") << hide;
  Shell("python3 " + dir_ + "/hide.py >/dev/null 2>&1 &");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(dir_ + "/hidden"); }))
      << "the window was not taken";
  EXPECT_EQ(Control(control, "close"), "ok");  // the About box goes; the reader asks for the focus
  ASSERT_TRUE(WaitFor([&] {
    return Errors().find("X_SetInputFocus") != std::string::npos ||
           Errors().find("request 42.") != std::string::npos;
  })) << "no refusal said\n"
      << Errors();
  // Given back by the other client's end.
  ASSERT_TRUE(WaitFor([&] {
    const auto cover = sdltest::GrabScreen(172, 159, 340, 450);
    return !cover.empty() && cover[30 * 340 + 130] == 0x00AA1100;
  })) << "the window did not come back";
  Shell("xdotool mousemove 502 599 click 1");  // the next-page corner
  ASSERT_TRUE(WaitFor([&] {
    const auto spread = sdltest::GrabScreen(172, 159, 680, 450);
    return !spread.empty() && spread[30 * 680 + 130] == 0x00AA2200;
  })) << "the reader did not turn the page\n"
      << Errors();
  EXPECT_EQ(Control(control, "close"), "ok");
  EXPECT_EQ(EndedWith(8000), 0);
  EXPECT_EQ(StoredPage(), "1");
  const std::string errors = Errors();
  EXPECT_NE(errors.find("the X server refused a request (BadMatch"), std::string::npos) << errors;
}

}  // namespace
