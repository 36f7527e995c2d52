// A window procedure that records what it receives, for the platform tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api.h"
#include "platform/headless/control.h"

struct Received {
  plat::HWND hwnd;
  std::uint32_t msg;
  plat::WPARAM wp;
  plat::LPARAM lp;
};

inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

// Records every message, then lets the default procedure do its part.
inline plat::LRESULT RecordingProc(plat::HWND w, std::uint32_t m, plat::WPARAM wp,
                                   plat::LPARAM lp) {
  Log().push_back({w, m, wp, lp});
  return plat::DefWindowProcA(w, m, wp, lp);
}

// Numbers of the recorded messages of one window, leaving out the given ones.
inline std::vector<std::uint32_t> NumbersOf(plat::HWND w, std::vector<std::uint32_t> skip = {}) {
  std::vector<std::uint32_t> out;
  for (const Received& r : Log()) {
    if (r.hwnd != w) continue;
    bool skipped = false;
    for (std::uint32_t s : skip) skipped = skipped || s == r.msg;
    if (!skipped) out.push_back(r.msg);
  }
  return out;
}

inline constexpr const char* RecordingClass = "Recording";

inline void RegisterRecordingClass() {
  plat::WindowClass wc;
  wc.style = plat::CS_DBLCLKS;
  wc.proc = &RecordingProc;
  wc.className = RecordingClass;
  plat::RegisterClassA(wc);
}

inline plat::HWND MakeWindow(int x, int y, int w, int h, bool show = true) {
  plat::HWND hwnd = plat::CreateWindowExA(0, RecordingClass, "test", 0, x, y, w, h, nullptr,
                                          nullptr, plat::ModuleInstance(), nullptr);
  if (show) plat::ShowWindow(hwnd, plat::SW_SHOW);
  return hwnd;
}

inline std::uint32_t LowWord(plat::LPARAM v) { return static_cast<std::uint32_t>(v) & 0xFFFF; }
inline std::uint32_t HighWord(plat::LPARAM v) {
  return (static_cast<std::uint32_t>(v) >> 16) & 0xFFFF;
}
