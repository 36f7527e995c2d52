// Helpers for the SDL backend's tests: they run against a real X server
// (Xvfb, started by scripts/test.sh), drive it with xdotool and read it back
// with ImageMagick's import.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/api.h"

namespace sdltest {

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d && std::system("xdpyinfo >/dev/null 2>&1") == 0;
}

inline std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The screen's pixels in a rectangle, as 0x00RRGGBB words, top row first.
inline std::vector<std::uint32_t> GrabScreen(int x, int y, int w, int h) {
  const std::string raw =
      Shell("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
            std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:- 2>/dev/null");
  std::vector<std::uint32_t> px;
  if (raw.size() != static_cast<std::size_t>(w) * h * 3) return px;
  for (std::size_t i = 0; i < raw.size(); i += 3)
    px.push_back((std::uint32_t(std::uint8_t(raw[i])) << 16) |
                 (std::uint32_t(std::uint8_t(raw[i + 1])) << 8) | std::uint8_t(raw[i + 2]));
  return px;
}

// Polls done() every 50 ms until it holds or the time runs out: for what
// another process does (a reader started for the test, the X server).
template <class F>
bool WaitFor(F done, int ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Translates and dispatches messages until done() or the time runs out.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    plat::Message m;
    while (plat::PeekMessageA(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      plat::TranslateMessage(&m);
      plat::DispatchMessageA(&m);
    }
  }
  return true;
}

// Lets the messages of the next `ms` milliseconds through.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace sdltest
