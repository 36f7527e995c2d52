// The real quillet-reader at a whole-number scale, on a private X server of
// 2048 x 1536 (no window manager): the window, its place and the pointer are
// the scale-1 reader's times n, and what it shows is the headless reader's
// picture (quillet-drive's shot of the same book) with every pixel an n x n
// block. The sample book is the one shown.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/settings_keys.h"
#include "tests/common/spawn.h"
#include "tests/sdl/sdl_helpers.h"

namespace {

namespace fs = std::filesystem;
using sdltest::Shell;
using sdltest::WaitFor;
using Pixels = std::vector<std::uint32_t>;

// Starts program with extra "NAME=value" entries in its environment (and
// its standard error into errFile, when named); the process id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
            const std::string& dir, const std::string& errFile = "") {
  testspawn::TSpawnOptions o;
  o.Cwd = dir;
  o.ErrorFile = errFile;
  for (const std::string& x : extraEnv) {
    const std::size_t eq = x.find('=');
    o.Env.emplace_back(x.substr(0, eq), eq == std::string::npos ? "" : x.substr(eq + 1));
  }
  return testspawn::Spawn(argv, o);
}

void Stop(pid_t& pid, int signal = SIGKILL) {
  if (pid <= 0) return;
  kill(pid, signal);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// A PNG file's pixels as 0x00RRGGBB words, through ImageMagick.
Pixels ReadPng(const std::string& file, int& width, int& height) {
  const std::string size = Shell("identify -format '%w %h' '" + file + "' 2>/dev/null");
  if (std::sscanf(size.c_str(), "%d %d", &width, &height) != 2) return {};
  const std::string raw = Shell("convert '" + file + "' -depth 8 rgb:- 2>/dev/null");
  Pixels px;
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3)
    px.push_back(std::uint32_t(std::uint8_t(raw[i])) << 16 |
                 std::uint32_t(std::uint8_t(raw[i + 1])) << 8 | std::uint8_t(raw[i + 2]));
  return px;
}

// Every pixel as an n x n block.
Pixels Enlarged(const Pixels& px, int width, int height, int n) {
  Pixels out(static_cast<std::size_t>(width) * n * height * n);
  for (int y = 0; y < height * n; ++y)
    for (int x = 0; x < width * n; ++x)
      out[static_cast<std::size_t>(y) * width * n + x] =
          px[static_cast<std::size_t>(y / n) * width + x / n];
  return out;
}

class ReaderScaled : public ::testing::Test {
 protected:
  std::string dir_, display_, savedDisplay_;
  pid_t server_ = -1, reader_ = -1;

  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X display (the tests run where X servers can start)";
    savedDisplay_ = d;
    char pattern[] = "/tmp/ql-scale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(StartServer(ScreenSize()));
    fs::create_directories(dir_ + "/config");
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    WriteSetting("Setup", "FirstLaunch", "True");  // no greeting
    fs::copy_file(std::string(QUILLET_BINARY_DIR) + "/sample/guide.book", dir_ + "/book.bin");
  }

  void TearDown() override {
    Stop(reader_);
    Stop(server_, SIGTERM);  // the server removes its socket and lock file
    if (!savedDisplay_.empty()) setenv("DISPLAY", savedDisplay_.c_str(), 1);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // The private server's screen: 2048 x 1536 unless a test says otherwise.
  virtual std::string ScreenSize() const { return "2048x1536x24"; }

  // A private server: QUILLET_TEST_DISPLAY2 names its display, else the
  // server picks a free one. This process then talks to it.
  bool StartServer(const std::string& size) {
    const char* fixed = std::getenv("QUILLET_TEST_DISPLAY2");
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> argv = {"/usr/bin/Xvfb"};
    if (fixed && *fixed)
      argv.push_back(fixed);
    else
      argv.insert(argv.end(), {"-displayfd", std::to_string(fds[1])});
    // -noreset: the root window's resources set by one client stay for the next.
    argv.insert(argv.end(), {"-screen", "0", size, "-nolisten", "tcp", "-noreset"});
    server_ = Spawn(argv, {}, "");
    close(fds[1]);
    if (fixed && *fixed) {
      display_ = fixed;
    } else {
      char buf[32] = {};
      const ssize_t got = read(fds[0], buf, sizeof buf - 1);
      if (got > 0)
        display_ =
            ":" +
            std::string(buf, static_cast<std::size_t>(got)).substr(0, std::string(buf).find('\n'));
    }
    close(fds[0]);
    if (server_ <= 0 || display_.empty()) return false;
    setenv("DISPLAY", display_.c_str(), 1);
    return WaitFor([] { return std::system("xdpyinfo >/dev/null 2>&1") == 0; });
  }

  // Starts the reader with env; the scale hints it does not set are cleared
  // (the first of a name counts).
  bool StartReader(std::vector<std::string> env) {
    env.insert(env.end(), {"QUILLET_SCALE=", "GDK_SCALE="});
    Shell("xdotool mousemove 0 0");  // the pointer away from the window: controls hidden
    reader_ = Spawn({std::string(QUILLET_BINARY_DIR) + "/app/quillet-reader"}, env, dir_,
                    dir_ + "/stderr.txt");
    return reader_ > 0;
  }

  // The reader window's "Position: X,Y" and "Geometry: WxH" lines.
  std::string Geometry() {
    std::string id;
    if (!WaitFor([&] {
          id = Shell("xdotool search --onlyvisible --name ' - quillet$' 2>/dev/null | head -1");
          return !id.empty();
        }))
      return "no reader window";
    return Shell("xdotool getwindowgeometry " + id.substr(0, id.find('\n')));
  }

  // The headless reader's picture of the same book after the script.
  Pixels Headless(const std::string& script, int& width, int& height) {
    std::ofstream(dir_ + "/script.txt") << script << "shot " << dir_ << "/headless.png\n";
    pid_t drive = Spawn({std::string(QUILLET_BINARY_DIR) + "/app/quillet-drive", dir_ + "/book.bin",
                         dir_ + "/script.txt"},
                        {}, dir_);
    int status = 0;
    waitpid(drive, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ReadPng(dir_ + "/headless.png", width, height);
  }

  // Waits for the screen at (x, y) to show want (w x h); the last grab.
  Pixels ScreenShows(int x, int y, int w, int h, const Pixels& want) {
    Pixels got;
    WaitFor([&] {
      got = sdltest::GrabScreen(x, y, w, h);
      return got == want;
    });
    return got;
  }
};

std::size_t Differing(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// At scale 2: the cover is 680 x 900 at twice the scale-1 place (172, 159 on
// the 1024 x 768 screen the reader sees), the headless picture doubled; a
// click at twice the next corner's place turns to the first spread, which
// is 1360 x 900, again the headless picture doubled.
TEST_F(ReaderScaled, AtScaleTwoEveryPixelIsABlockAndTheMouseIsInBookPixels) {
  ASSERT_TRUE(StartReader({"QUILLET_SCALE=2"}));
  std::string geometry = Geometry();
  EXPECT_NE(geometry.find("Position: 344,318"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 680x900"), std::string::npos) << geometry;
  // The icon property carries every size the reader has (once the reader
  // has seen its window shown).
  const std::string sizes =
      "Icon (32 x 32)\nIcon (16 x 16)\nIcon (48 x 48)\nIcon (64 x 64)\nIcon (128 x 128)\n";
  std::string icons;
  WaitFor([&] {
    icons = Shell(
        "xprop -id $(xdotool search --onlyvisible --name ' - quillet$' | head -1) _NET_WM_ICON | "
        "grep -o 'Icon ([0-9]* x [0-9]*)'");
    return icons == sizes;
  });
  EXPECT_EQ(icons, sizes);

  int w = 0, h = 0;
  const Pixels cover = Headless("", w, h);
  ASSERT_EQ(w, 340);
  ASSERT_EQ(h, 450);
  const Pixels coverDoubled = Enlarged(cover, w, h, 2);
  EXPECT_EQ(Differing(ScreenShows(344, 318, 680, 900, coverDoubled), coverDoubled), 0u);

  // The next corner at (320, 430) of the cover, clicked at scale 1 in the
  // headless reader and at (640, 860) on the scaled window; the pointer
  // then leaves so that the controls fade out.
  const Pixels spread = Headless("click 320 430\nwait 200\nmove -100 -100\nwait 3000\n", w, h);
  ASSERT_EQ(w, 680);
  ASSERT_EQ(h, 450);
  Shell("xdotool mousemove 984 1178 click 1 sleep 0.3 mousemove 0 0");
  EXPECT_TRUE(WaitFor([&] { return Geometry().find("Geometry: 1360x900") != std::string::npos; }))
      << Geometry();
  EXPECT_NE(Geometry().find("Position: 344,318"), std::string::npos) << Geometry();
  const Pixels spreadDoubled = Enlarged(spread, w, h, 2);
  EXPECT_EQ(Differing(ScreenShows(344, 318, 1360, 900, spreadDoubled), spreadDoubled), 0u);

  Shell("xdotool key F4");
  int status = 0;
  EXPECT_TRUE(WaitFor([&] { return waitpid(reader_, &status, WNOHANG) == reader_; }));
  reader_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A page of a Markdown book with a footnote at its foot, a block quote's
// rule and a superscript shows on the real window as the headless reader
// draws it.
TEST_F(ReaderScaled, AMarkdownPageWithANoteAQuoteAndASuperscriptShowsAsHeadless) {
  std::ofstream(dir_ + "/page.md") << "# Notes\n\nA call.[^a] Energy is mc<sup>2</sup> and water "
                                      "H<sub>2</sub>O.\n\n> A quoted line\n>\n> and another.\n\n"
                                      "[^a]: The note at the foot.\n";
  fs::remove(dir_ + "/book.bin");
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && '" + std::string(QUILLET_BINARY_DIR) +
                         "/tools/quillet-make' page.md -o book.bin >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_TRUE(StartReader({"QUILLET_SCALE=1"}));
  const std::string geometry = Geometry();
  int x = 0, y = 0;
  ASSERT_EQ(
      std::sscanf(geometry.c_str() + std::min(geometry.size(), geometry.find("Position: ") + 10),
                  "%d,%d", &x, &y),
      2)
      << geometry;
  int w = 0, h = 0;
  const Pixels page = Headless("", w, h);
  ASSERT_EQ(w, 340);
  ASSERT_EQ(h, 450);
  EXPECT_EQ(Differing(ScreenShows(x, y, w, h, page), page), 0u);
}

// The desktop's own word: GDK_SCALE, and Xft.dpi in the X resources; our
// QUILLET_SCALE overrides both.
TEST_F(ReaderScaled, TheDesktopsScaleIsTakenAndOursOverridesIt) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    const char* resources;  // the root window's RESOURCE_MANAGER, or null
    const char* geometry;
  } cases[] = {
      {"nothing said", {}, nullptr, "Geometry: 340x450"},
      {"GDK_SCALE", {"GDK_SCALE=2"}, nullptr, "Geometry: 680x900"},
      {"Xft.dpi 288", {}, "Xft.dpi:\t288", "Geometry: 1020x1350"},
      {"ours over Xft.dpi", {"QUILLET_SCALE=1"}, "Xft.dpi:\t192", "Geometry: 340x450"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.resources)
      Shell(std::string("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER '") +
            c.resources + "'");
    else
      Shell("xprop -root -remove RESOURCE_MANAGER 2>/dev/null");
    ASSERT_TRUE(StartReader(c.env));
    const std::string geometry = Geometry();
    EXPECT_NE(geometry.find(c.geometry), std::string::npos) << geometry;
    Stop(reader_);
  }
}

std::string ErrorsOf(const std::string& dir) {
  std::ifstream in(dir + "/stderr.txt");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// On a 1600 x 1200 screen, scale 3 (ours or the desktop's) would make the
// spread 2040 x 1350, past the screen's edges: scale 2 is used, and said.
class ReaderScaledOnASmallScreen : public ReaderScaled {
 protected:
  std::string ScreenSize() const override { return "1600x1200x24"; }
};

TEST_F(ReaderScaledOnASmallScreen, TheScaleIsLoweredToFitTheScreen) {
  for (const auto& [env, resources] :
       {std::pair<std::vector<std::string>, const char*>{{"QUILLET_SCALE=3"}, nullptr},
        {{}, "Xft.dpi:\t288"}}) {
    SCOPED_TRACE(resources ? resources : "QUILLET_SCALE=3");
    if (resources)
      Shell(std::string("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER '") + resources +
            "'");
    else
      Shell("xprop -root -remove RESOURCE_MANAGER 2>/dev/null");
    ASSERT_TRUE(StartReader(env));
    // The cover at scale 2, centred as the spread (1360 x 900) is: (120, 150).
    const std::string geometry = Geometry();
    EXPECT_NE(geometry.find("Position: 120,150"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 680x900"), std::string::npos) << geometry;
    EXPECT_NE(ErrorsOf(dir_).find(
                  "at scale 3 the 2040 x 1350 window would not fit the screen's work area of "
                  "1600 x 1200; scale 2 is used"),
              std::string::npos)
        << ErrorsOf(dir_);
    Stop(reader_);
  }
}

// A screen of 3200 x 1200 split into two monitors by the desktop, the right
// one primary: the reader centres on that one, not across the seam. Without
// a primary monitor the first one counts.
class ReaderOnTwoMonitors : public ReaderScaled {
 protected:
  std::string ScreenSize() const override { return "3200x1200x24"; }
};

TEST_F(ReaderOnTwoMonitors, TheWindowIsCentredOnThePrimaryMonitor) {
  Shell("xprop -root -remove RESOURCE_MANAGER 2>/dev/null");
  struct Case {
    const char* left;
    const char* right;
    const char* position;  // the cover (340 x 450) centred as the spread (680 x 450)
  } cases[] = {
      {"left", "*right", "Position: 2060,375"},
      {"left", "right", "Position: 460,375"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right);
    Shell("xrandr --delmonitor left >/dev/null 2>&1; xrandr --delmonitor right >/dev/null 2>&1");
    ASSERT_EQ(Shell(std::string("xrandr --setmonitor ") + c.left +
                    " 1600/423x1200/317+0+0 none && xrandr --setmonitor '" + c.right +
                    "' 1600/423x1200/317+1600+0 none && echo ok"),
              "ok\n")
        << "xrandr (x11-xserver-utils) cannot set monitors";
    ASSERT_TRUE(StartReader({}));
    const std::string geometry = Geometry();
    EXPECT_NE(geometry.find(c.position), std::string::npos) << geometry;
    Stop(reader_);
  }
}

// A QUILLET_SCALE out of range is named, and the desktop's scale holds.
TEST_F(ReaderScaled, OursOutOfRangeIsNamed) {
  Shell("xprop -root -remove RESOURCE_MANAGER 2>/dev/null");
  ASSERT_TRUE(StartReader({"QUILLET_SCALE=9", "GDK_SCALE=2"}));
  const std::string geometry = Geometry();
  EXPECT_NE(geometry.find("Geometry: 680x900"), std::string::npos) << geometry;
  EXPECT_NE(ErrorsOf(dir_).find("QUILLET_SCALE=\"9\" is not a whole number from 1 to 8"),
            std::string::npos)
      << ErrorsOf(dir_);
}

// Message windows are scaled as the reader is: the greeting (390 x 158 of
// its own pixels) shows at twice its size, and Enter closes it.
TEST_F(ReaderScaled, MessageWindowsAreScaledToo) {
  WriteSetting("Setup", "FirstLaunch", "");  // the greeting shows
  ASSERT_TRUE(StartReader({"QUILLET_SCALE=2"}));
  std::string geometry;
  ASSERT_TRUE(WaitFor([&] {
    const std::string id =
        Shell("xdotool search --onlyvisible --name '^Congratulations!$' 2>/dev/null | head -1");
    geometry = id.empty() ? "" : Shell("xdotool getwindowgeometry " + id.substr(0, id.find('\n')));
    return !geometry.empty();
  })) << "no greeting";
  EXPECT_NE(geometry.find("Geometry: 780x316"), std::string::npos) << geometry;
  Shell("xdotool key Return");
  EXPECT_TRUE(WaitFor([&] {
    return Shell("xdotool search --onlyvisible --name '^Congratulations!$' 2>/dev/null").empty();
  }));
}

}  // namespace
