// The real quillet-reader as a process of its own on an X server: a fixture
// book in a scratch folder, its settings store there, and the program
// started, waited for and killed if a test leaves it running.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings/settings_keys.h"
#include "tests/sdl/sdl_helpers.h"
#include "tools/bookwriter/bookwriter.h"

extern char** environ;

namespace readeronx {

using sdltest::HaveDisplay;
using sdltest::Shell;
using sdltest::WaitFor;

constexpr std::uint32_t Marker0 = 0x00AA1100, Marker1 = 0x00AA2200, Marker2 = 0x00AA3300;

// A two-page book like the sample: 680 x 450, margins 25, 25, 365, 35, white
// pages, each page a coloured marker picture at the top-left of its column.
inline std::vector<std::uint8_t> FixtureBook(const std::string& title = "Xvfb Book") {
  BookSpec b;
  b.Header.Title = title;
  b.Header.BackgroundImage = -1;
  b.Header.FirstDigitImage = 1;
  b.Images.push_back(ImageSpec::Solid(1, 1, 0x00FFFFFF));
  for (int d = 0; d < 10; ++d) b.Images.push_back(ImageSpec::Solid(6, 9, 0x00FF0000, 9));
  const std::uint32_t markers[] = {Marker0, Marker1, Marker2, 0x00AA4400, 0x00AA5500};
  for (std::uint32_t m : markers) b.Images.push_back(ImageSpec::Solid(40, 30, m, 30));
  for (int p = 0; p < 5; ++p) {
    PageSpec page;
    LineSpec line = ImageLine(b, {static_cast<uint16_t>(11 + p)}, 1);
    line.LeftIndent = 100;
    page.Lines.push_back(line);
    b.Pages.push_back(page);
  }
  return WriteBook(b);
}

class ReaderOnX : public ::testing::Test {
 protected:
  std::string dir_;
  pid_t pid_ = -1;

  void SetUp() override {
    // The test command always gives these tests a display.
    ASSERT_TRUE(HaveDisplay()) << "no X display";
    char pattern[] = "/tmp/ql-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/config");
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    WriteSetting("Setup", "FirstLaunch", "True");  // no greeting
    WriteFixture(FixtureBook());
  }

  void WriteFixture(const std::vector<std::uint8_t>& book) {
    std::ofstream(dir_ + "/book.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(book.data()),
               static_cast<std::streamsize>(book.size()));
  }

  // The reader's window once the cover shows (the information window of the
  // start-up has gone by then), found by its process.
  std::string WindowOfReader() {
    std::string id;
    WaitFor([&] {
      const auto cover = sdltest::GrabScreen(172, 159, 340, 450);
      return !cover.empty() && cover[30 * 340 + 130] == Marker0;
    });
    WaitFor([&] {
      id = Shell("xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                 " 2>/dev/null | head -1");
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }

  std::string Errors() const {
    std::ifstream in(dir_ + "/stderr.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // The visible window of this title (the book's title and " - quillet"),
  // once there is one; empty when none came.
  std::string WindowTitled(const std::string& title) {
    std::string id;
    WaitFor([&] {
      id = Shell("xdotool search --onlyvisible --name '^" + title +
                 " - quillet$' 2>/dev/null | head -1");
      return !id.empty();
    });
    return id.substr(0, id.find('\n'));
  }

  // Starts the bare reader, or the program given, with these arguments; its
  // standard error goes to dir_/stderr.txt.
  bool Start(std::vector<std::string> args = {},
             std::string program = std::string(QUILLET_BINARY_DIR) + "/app/quillet-reader") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    const std::string errors = dir_ + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool ok =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok;
  }

  // Exit status once the program has ended within ms, else -1.
  int EndedWith(int ms) {
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

}  // namespace readeronx
