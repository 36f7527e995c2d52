// The answers of the control channel, the same on both systems.
#include <cstdio>
#include <string>

#include "app/reader/reader.h"
#include "app/reader/reader_control.h"
#include "app/reader/reader_state.h"
#include "dialogs/message_window.h"

using namespace plat;

namespace {

// "ID L T R B": an id that tells one window from another, and its place.
std::string RectText(HWND w) {
  char id[32];
  std::snprintf(id, sizeof id, "%p ", static_cast<void*>(w));
  Rect r;
  if (!w || !GetWindowRect(w, &r)) return id + std::string("none");
  return id + std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' + std::to_string(r.right) +
         ' ' + std::to_string(r.bottom);
}

HWND ReaderHandle() {
  TQuillet* r = RunningReader();
  return r ? r->Handle : nullptr;
}

}  // namespace

std::string ControlAnswer(const std::string& request) {
  if (request == "state") return ReaderStateLine();
  if (request == "active") {
    HWND a = GetActiveWindow();
    if (!a || !IsWindow(a)) a = ReaderHandle();
    return RectText(a);
  }
  if (request == "reader") return RectText(ReaderHandle());
  if (request == "message") return RectText(ShownDialog());
  if (request == "close") {
    // As the headless backend's idle policy does: the active window (a
    // message, the print dialog), else an open message, else the reader.
    const THelpWin* m = ShownMessageWindow();
    HWND target = GetActiveWindow();
    if (!target || !IsWindow(target)) target = m && m->Handle ? m->Handle : ReaderHandle();
    if (target) PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, 0);
    return "ok";
  }
  return "unknown request";
}
