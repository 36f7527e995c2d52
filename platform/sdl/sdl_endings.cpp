// The session's end under the program: the desktop's SIGTERM at logout, a
// SIGHUP when the terminal or session goes, the display's connection lost.
// Each ends the process with status 0 after every window has heard
// WM_ENDSESSION (the reader stores its page there).
//
// A signal handler may do next to nothing; it writes a byte into a pipe. A
// thread waits on the pipe and puts an event into SDL's queue (which takes
// events from any thread and wakes a waiting pump), and the pump ends the
// session from the program's own thread.
#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/common/backend.h"
#include "platform/sdl/sdl_state.h"

namespace plat::sdl {

namespace {

int SignalPipe[2] = {-1, -1};
Uint32 EndingEventType = static_cast<Uint32>(-1);

void OnEndingSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(SignalPipe[1], &byte, 1);
  errno = saved;
}

void WaitForSignals() {
  char byte;
  for (;;) {
    const ssize_t n = read(SignalPipe[0], &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  SDL_Event e{};
  e.type = EndingEventType;
  SDL_PushEvent(&e);
}

}  // namespace

void EndSessionNow() {
  static bool ending = false;
  if (!ending) {
    ending = true;  // a second loss while the windows hear of the first ends at once
    detail::InputSessionEnding();
  }
  std::fflush(nullptr);
  // No destructors, no atexit handlers: the display may be gone, and the
  // windows are not to be destroyed in front of the desktop.
  _exit(0);
}

void WatchEndingSignals() {
  EndingEventType = SDL_RegisterEvents(1);
  if (EndingEventType == static_cast<Uint32>(-1)) return;
  if (pipe2(SignalPipe, O_CLOEXEC) != 0) return;
  // A storm of signals must not block the handler on a full pipe.
  fcntl(SignalPipe[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread(WaitForSignals).detach();
  } catch (...) {
    return;  // no thread to spare: the signals keep their default action
  }
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool IsEndingEvent(const SDL_Event& e) {
  return EndingEventType != static_cast<Uint32>(-1) && e.type == EndingEventType;
}

}  // namespace plat::sdl
