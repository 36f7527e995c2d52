// Running one scenario file several ways: quillet-drive (headless), and
// quillet-xdrive against the real reader on a private X server, once with no
// window manager and once under each of WindowManagers(). Each run gets a scratch folder as
// its working directory (a script's shots land there) and a settings store
// of its own in which the greeting has been shown.
#pragma once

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/sdl_helpers.h"

extern char** environ;

namespace scenario {

namespace fs = std::filesystem;

// A child process; killed and reaped when it goes out of scope.
class TChild {
 public:
  TChild() = default;
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() { Stop(); }

  // argv[0] looked up on PATH; env entries NAME=VALUE added to ours; the
  // child's standard output into outFd when given (else inherited).
  // quiet: standard output and error to /dev/null.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& dir = "", int outFd = -1, bool quiet = false) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    for (const std::string& e : env) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(envText, [&](const std::string& t) { return t.rfind(name, 0) == 0; });
      envText.push_back(e);
    }
    std::vector<char*> args, envp;
    std::vector<std::string> copy = argv;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    const bool ok = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) pid_ = -1;
    return ok;
  }

  // Exit status, waiting at most ms; -1 when it is still running.
  int Wait(int ms) {
    if (pid_ <= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (Wait(2000) < 0) {
      kill(pid_, SIGKILL);
      Wait(2000);
    }
  }

  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The window managers the scenarios run under, as desktops have them: the
// command that starts one on a display (HOME a scratch folder of its own,
// where some write their settings). xfwm4 reads its settings over D-Bus, so
// it gets a session bus of its own (a daemon ended with the server, which
// takes the settings service it started along).
struct TWindowManager {
  const char* Name;
  std::vector<std::string> Command;
  bool Bus = false;
};
inline const std::vector<TWindowManager>& WindowManagers() {
  static const std::vector<TWindowManager> all = {
      {"openbox", {"openbox", "--sm-disable"}},
      {"icewm", {"icewm"}},
      {"fluxbox", {"fluxbox"}},
      {"xfwm4", {"xfwm4", "--compositor=off", "--sm-client-disable"}, true},
  };
  return all;
}

// A private X server (the number it picks itself), optionally with a
// window manager (one of WindowManagers(), by name; empty for none).
class TXServer {
 public:
  std::string Display;
  std::string Error;

  TXServer() = default;
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;
  ~TXServer() {
    wm_.Stop();
    bus_.Stop();
    xvfb_.Stop();
    std::error_code ec;
    if (!home_.empty()) fs::remove_all(home_, ec);
  }

  bool Start(const std::string& windowManager = "") {
    int fds[2];
    if (pipe(fds) != 0) return Fail("no pipe");
    const std::string fd = std::to_string(fds[1]);
    const bool started = xvfb_.Start(
        {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
        {}, "", -1, true);
    close(fds[1]);
    if (!started) {
      close(fds[0]);
      return Fail("Xvfb cannot be started (scripts/setup.sh installs it)");
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return Fail("Xvfb gave no display number");
    Display = ":" + number;
    if (windowManager.empty()) return true;
    const TWindowManager* wm = nullptr;
    for (const TWindowManager& m : WindowManagers())
      if (windowManager == m.Name) wm = &m;
    if (!wm) return Fail("no window manager " + windowManager);
    char pattern[] = "/tmp/ql-wm-home-XXXXXX";
    if (!mkdtemp(pattern)) return Fail("no home for the window manager");
    home_ = pattern;
    std::vector<std::string> env = {"DISPLAY=" + Display, "HOME=" + home_,
                                    "XDG_CONFIG_HOME=" + home_ + "/config", "NO_AT_BRIDGE=1"};
    if (wm->Bus) {
      const std::string address = "unix:path=" + home_ + "/bus";
      if (!bus_.Start({"dbus-daemon", "--session", "--nofork", "--address=" + address}, {}, home_,
                      -1, true))
        return Fail("dbus-daemon cannot be started (scripts/setup.sh installs it)");
      for (int i = 0; i < 100 && !fs::exists(home_ + "/bus"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }
    if (!wm_.Start(wm->Command, env, home_, -1, true))
      return Fail(windowManager + " cannot be started (scripts/setup.sh installs it)");
    // Ready once it has claimed the screen.
    for (int i = 0; i < 200; ++i) {
      const std::string root = sdltest::Shell("DISPLAY=" + Display +
                                              " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
      if (root.find("window id") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Fail(windowManager + " did not take the screen");
  }

  // The window manager ends (as when a desktop session's manager is
  // restarted or dies); the server stays.
  void StopWindowManager() { wm_.Stop(); }

 private:
  bool Fail(const std::string& why) {
    Error = why;
    return false;
  }
  // Declared first, so ended last: the window manager goes before its server.
  TChild xvfb_, bus_, wm_;
  std::string home_;
};

// What one run gave: its standard output's lines and its exit status.
struct TRun {
  std::vector<std::string> Lines;
  int Status = -1;
  fs::path Dir;
};

// Runs a program with its standard output collected; killed after timeoutMs.
inline TRun RunCollecting(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const fs::path& dir, int timeoutMs) {
  TRun run;
  run.Dir = dir;
  const fs::path out = dir / "stdout.txt";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return run;
  {
    TChild child;
    if (child.Start(argv, env, dir.string(), fd)) run.Status = child.Wait(timeoutMs);
  }
  close(fd);
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) run.Lines.push_back(line);
  return run;
}

}  // namespace scenario
