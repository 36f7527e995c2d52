// quillet-xdrive [--reader PROGRAM] BOOK SCRIPT: quillet-drive's script
// language against the real reader on an X display ($DISPLAY).
//
// The reader is started as a program of its own (BOOK itself when it carries
// a bound book, else PROGRAM, by default the build's quillet-reader, in a
// scratch folder where BOOK is its book.bin) with QUILLET_CONTROL set, so it
// answers on a control socket (app/reader/reader_control.h). Keys and the
// pointer go through the X server's test extension; `wait` waits in real
// time; `state` is the reader's own answer; `shot` and `shot-message` are
// taken from the screen. Coordinates are those of the window the reader
// says is active, asked before every pointer command. A `screen` line must
// name the display's size (an X screen cannot be resized from here).
//
// A Windows reader (a PROGRAM or BOOK whose name ends in .exe) runs under
// Wine ($QUILLET_WINE, else wine64) on the same display; its channel is a
// loopback port with a token made afresh, and before each key press the window
// the reader says is active is given the keyboard, as a window manager
// would (Wine's windows do not take it themselves).
//
// When the script ends, the reader is sent the system close command, window
// by window, as quillet-drive does. Exit status: the reader's; 2 for usage,
// a line that does not parse, or a reader that never answered.
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/drive/png_write.h"
#include "app/drive/script.h"
#include "platform/xtest/x_test_input.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether the file ends with a bound book's trailer (either version).
bool CarriesBook(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  if (size < 32) return false;
  f.seekg(size - 16);
  char tag[16];
  f.read(tag, 16);
  return f && (std::memcmp(tag, "QUILLET-BOOK-v1\n", 16) == 0 ||
               std::memcmp(tag, "QUILLET-BOOK-v2\n", 16) == 0);
}

bool IsWindowsProgram(const std::string& path) {
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

// A loopback port free at this moment (the reader takes it next).
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

std::string FreshToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 16; ++i) token += "0123456789abcdef"[random() % 16];
  return token;
}

class TReaderProcess {
 public:
  ~TReaderProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  bool Start(const std::string& program, const std::string& book) {
    char pattern[] = "/tmp/quillet-xdrive-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    dir_ = pattern;
    socket_ = dir_ + "/control";
    std::string run = program;
    if (CarriesBook(book)) {
      run = fs::absolute(book).string();
    } else {
      std::error_code ec;
      fs::create_symlink(fs::absolute(book), dir_ + "/book.bin", ec);
      if (ec) return false;
    }
    windows_ = IsWindowsProgram(run);
    std::vector<std::string> args = {run};
    if (windows_) {
      port_ = FreeLoopbackPort();
      token_ = FreshToken();
      if (port_ == 0) return false;
      const char* wine = std::getenv("QUILLET_WINE");
      args.insert(args.begin(), wine && *wine ? wine : "wine64");
      setenv("QUILLET_CONTROL", (std::to_string(port_) + " " + token_).c_str(), 1);
    } else {
      setenv("QUILLET_CONTROL", socket_.c_str(), 1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool ok = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("QUILLET_CONTROL");
    if (!ok) pid_ = -1;
    return ok;
  }

  // The exit status once the reader has ended, else -1.
  int Ended() {
    if (pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // One request, one answer line; empty when the reader did not answer.
  std::string Ask(const std::string& request, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Ended() >= 0) return "";
      const std::string answer = TryAsk(request);
      if (!answer.empty()) return answer;
      Sleep(20);
    }
    return "";
  }

 private:
  bool Connect(int fd) {
    if (windows_) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    sockaddr_un a;
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socket_.c_str(), sizeof a.sun_path - 1);
    return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }

  std::string TryAsk(const std::string& request) {
    const int fd = socket(windows_ ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    std::string answer;
    if (Connect(fd)) {
      const std::string line = (windows_ ? token_ + " " : std::string()) + request + "\n";
      if (write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
      }
    }
    close(fd);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  std::string dir_, socket_;
  bool windows_ = false;  // under Wine, answering on a loopback port
  int port_ = 0;
  std::string token_;

 public:
  bool Windows() const { return windows_; }
};

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool ok = false;
};

TRect ParseRect(const std::string& text) {
  TRect r;
  std::istringstream in(text);
  r.ok = static_cast<bool>(in >> r.left >> r.top >> r.right >> r.bottom);
  return r;
}

class TXDriver {
 public:
  TXDriver(plat::xtest::TXDisplay& x, TReaderProcess& reader) : x_(x), reader_(reader) {}

  // Carries out one command; false to stop (the reader has gone or a step
  // failed, with a message on standard error).
  bool Carry(const TDriveCommand& c, int line) {
    switch (c.Op) {
      case TDriveOp::Skip: return true;
      case TDriveOp::Screen: return CheckScreen(c.X, c.Y, line);
      case TDriveOp::Key: return Key(c.Key, true, line) && Key(c.Key, false, line);
      case TDriveOp::KeyDown: return Key(c.Key, true, line);
      case TDriveOp::KeyUp: return Key(c.Key, false, line);
      case TDriveOp::Move: return Pointer(c.X, c.Y);
      case TDriveOp::Press:
      case TDriveOp::Release:
        if (!Pointer(c.X, c.Y)) return false;
        Button(c.Button, c.Op == TDriveOp::Press);
        return true;
      case TDriveOp::Click:
        if (!Pointer(c.X, c.Y)) return false;
        Button(0, true);
        Button(0, false);
        return true;
      case TDriveOp::DblClick:
        if (!Pointer(c.X, c.Y)) return false;
        for (int i = 0; i < 2; ++i) {
          Button(0, true);
          Button(0, false);
        }
        return true;
      case TDriveOp::Wait: Sleep(static_cast<int>(c.Ms)); return true;
      case TDriveOp::Shot: return Shot(c.File, "reader", line);
      case TDriveOp::ShotMessage: return Shot(c.File, "message", line);
      case TDriveOp::State: {
        const std::string s = reader_.Ask("state");
        if (s.empty()) return false;
        std::cout << s << std::endl;
        return true;
      }
    }
    return true;
  }

 private:
  bool CheckScreen(int w, int h, int line) {
    const int sw = x_.Width(), sh = x_.Height();
    if (w == sw && h == sh) return true;
    std::cerr << "quillet-xdrive: line " << line << ": the X screen is " << sw << " x " << sh
              << ", the script wants " << w << " x " << h << std::endl;
    return false;
  }

  bool Key(int vk, bool down, int line) {
    // Only before a press: the release goes where the press went. (Wine
    // gives a window that gets the keyboard while a key is held a press of
    // its own: the reader would take the Escape that closed a message.)
    if (reader_.Windows() && down) {
      const std::string answer = reader_.Ask("active");
      const TRect r = ParseRect(answer.substr(answer.find(' ') + 1));
      if (r.ok) x_.FocusTopWindowAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    if (x_.Key(vk, down)) return true;
    std::cerr << "quillet-xdrive: line " << line << ": no X key for key code " << vk << std::endl;
    return false;
  }

  // The pointer to (x, y) of the window the reader says is active. A window
  // that has just become the active one is given a moment to be mapped and
  // placed by the window manager before input is aimed at it.
  bool Pointer(int x, int y) {
    std::string answer = reader_.Ask("active");
    if (answer.empty()) return false;
    const std::string id = answer.substr(0, answer.find(' '));
    if (id != lastActive_) {
      lastActive_ = id;
      Sleep(300);
      answer = reader_.Ask("active");
    }
    const TRect r = ParseRect(answer.substr(answer.find(' ') + 1));
    const int sx = (r.ok ? r.left : 0) + x, sy = (r.ok ? r.top : 0) + y;
    x_.MovePointer(sx, sy);
    return true;
  }

  void Button(int button, bool down) { x_.Button(button, down); }

  bool Shot(const std::string& file, const std::string& which, int line) {
    const std::string answer = reader_.Ask(which);
    const TRect r = ParseRect(answer.substr(answer.find(' ') + 1));
    if (!r.ok || r.right <= r.left || r.bottom <= r.top) {
      std::cerr << "quillet-xdrive: line " << line << ": no " << which << " window to shoot"
                << std::endl;
      return true;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    const std::vector<std::uint32_t> pixels = x_.Grab(r.left, r.top, w, h);
    if (pixels.empty()) {
      std::cerr << "quillet-xdrive: line " << line << ": cannot read the screen" << std::endl;
      return true;
    }
    if (!WritePng(file, pixels.data(), w, h))
      std::cerr << "quillet-xdrive: line " << line << ": cannot write " << file << std::endl;
    return true;
  }

  plat::xtest::TXDisplay& x_;
  TReaderProcess& reader_;
  std::string lastActive_;
};

// Closes the reader as the system would: the close command window by window
// until the program has ended.
int CloseReader(TReaderProcess& reader) {
  for (int i = 0; i < 100; ++i) {
    const int status = reader.Ended();
    if (status >= 0) return status;
    reader.Ask("close", 500);
    Sleep(100);
  }
  std::cerr << "quillet-xdrive: the reader did not end" << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = std::string(QUILLET_BINARY_DIR) + "/app/quillet-reader";
  int first = 1;
  if (argc >= 3 && std::string(argv[1]) == "--reader") {
    program = argv[2];
    first = 3;
  }
  if (argc - first != 2) {
    std::cerr << "usage: quillet-xdrive [--reader PROGRAM] BOOK SCRIPT\n";
    return 2;
  }
  std::ifstream script(argv[first + 1]);
  if (!script) {
    std::cerr << "quillet-xdrive: cannot read the script " << argv[first + 1] << "\n";
    return 2;
  }
  // Every line parses before anything runs, as a bad line must stop at once.
  std::vector<std::pair<int, TDriveCommand>> commands;
  std::string text;
  for (int line = 1; std::getline(script, text); ++line) {
    TDriveCommand c;
    std::string error;
    if (!ParseDriveLine(text, c, error)) {
      std::cerr << "quillet-xdrive: line " << line << ": " << error << ": " << text << std::endl;
      return 2;
    }
    if (c.Op != TDriveOp::Skip) commands.emplace_back(line, c);
  }
  const std::unique_ptr<plat::xtest::TXDisplay> x = plat::xtest::TXDisplay::Open();
  if (!x) {
    std::cerr << "quillet-xdrive: no X display with the test extension\n";
    return 2;
  }
  // The pointer starts where quillet-drive's virtual one does, away from
  // the reader window.
  x->MovePointer(0, 0);
  TReaderProcess reader;
  if (!reader.Start(program, argv[first])) {
    std::cerr << "quillet-xdrive: cannot start " << program << "\n";
    return 2;
  }
  // Ready once the reader window is shown and the reader idles in a loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const std::string s = reader.Ask("state", 20000);
    if (s.empty()) {
      const int status = reader.Ended();
      if (status >= 0) return status;
      std::cerr << "quillet-xdrive: the reader does not answer\n";
      return 2;
    }
    if (s.find(" visible=1") != std::string::npos || s.find("message=\"\"") == std::string::npos)
      break;
    if (std::chrono::steady_clock::now() > end) break;
    Sleep(20);
  }
  Sleep(300);  // mapped and placed by a window manager, if any
  TXDriver driver(*x, reader);
  bool failed = false;
  for (const auto& [line, c] : commands) {
    if (reader.Ended() >= 0) break;
    if (!driver.Carry(c, line)) {
      failed = reader.Ended() < 0;
      break;
    }
  }
  int status = CloseReader(reader);
  if (failed) status = 2;
  std::cout.flush();
  return status;
}
