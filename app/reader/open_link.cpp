// Starting the desktop's link handler: posix_spawnp, no shell, no waiting.
#include "app/reader/open_link.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Handlers started and not reaped yet, with their links. The reader is
// single-threaded.
struct Handler {
  pid_t pid;
  std::string link;
};
std::vector<Handler>& Children() {
  static std::vector<Handler> children;
  return children;
}

// RAII for the spawn attribute and file-action objects.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool ok = false;

  SpawnSetup() {
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    if (posix_spawnattr_init(&attr) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return;
    }
    ok = true;
    // The handler reads nothing from us and writes nowhere we can see.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A clean signal state: nothing blocked, the usual defaults.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    if (!ok) return;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<std::string> Reap(bool block) {
  std::vector<std::string> failed;
  auto& children = Children();
  children.erase(
      std::remove_if(children.begin(), children.end(),
                     [block, &failed](const Handler& h) {
                       int status = 0;
                       pid_t r;
                       do {
                         r = waitpid(h.pid, &status, block ? 0 : WNOHANG);
                       } while (r < 0 && errno == EINTR);
                       // The handler says it found nothing to open the link with,
                       // or could not open it.
                       if (r == h.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                         failed.push_back(h.link);
                       // Gone (r == pid) or not ours any more (r < 0).
                       return r != 0;
                     }),
      children.end());
  return failed;
}

}  // namespace

bool OpenExternalLink(const std::string& link) {
  ReapLinkHandlers();
  if (link.empty() || link[0] == '-') return false;
  SpawnSetup setup;
  if (!setup.ok) return false;
  std::string program = "xdg-open";
  std::string argument = link;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ) != 0)
    return false;  // no handler installed: the link does nothing
  Children().push_back({pid, link});
  return true;
}

std::vector<std::string> ReapLinkHandlers() { return Reap(false); }

std::vector<std::string> WaitForLinkHandlers() { return Reap(true); }

int PendingLinkHandlers() { return static_cast<int>(Children().size()); }
