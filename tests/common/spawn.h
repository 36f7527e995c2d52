// Starting programs from tests without fork(). A test program has threads
// (the worker pool, the sanitizers' own): a child made by fork() holds a copy
// of every lock those threads held at that moment and can wait on one for
// ever. posix_spawn starts the new program at once instead, and a test that
// needs a process of its own runs itself again in a fresh process
// (RunFresh), which starts with no thread but its first.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace testspawn {

struct TSpawnOptions {
  std::string Cwd;                                       // the child's folder; empty: ours
  std::vector<std::pair<std::string, std::string>> Env;  // set (or replaced) in the child
  int OutputFd = -1;                                     // standard output and error; -1: ours
  std::string OutputFile;                                // or this file, appended to
  std::string ErrorFile;  // standard error alone, into this file anew
  bool OwnGroup = false;  // a process group of its own
};

// The environment of this process with the options' variables set.
inline std::vector<std::string> ChildEnvironment(const TSpawnOptions& o) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const auto& [name, value] : o.Env) {
      const std::size_t n = name.size();
      replaced = replaced || (std::strncmp(*e, name.c_str(), n) == 0 && (*e)[n] == '=');
    }
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [name, value] : o.Env) env.push_back(name + "=" + value);
  return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Starts argv[0] (a path, no search, no shell); its pid, or -1.
inline pid_t Spawn(std::vector<std::string> argv, const TSpawnOptions& o = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (argv.empty() || posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  if (!o.OutputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, o.OutputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (o.OutputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, o.OutputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, o.OutputFd, 2);
  }
  if (!o.ErrorFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, o.ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  if (!o.Cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, o.Cwd.c_str());
  short flags = 0;
  if (o.OwnGroup) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, short(flags | POSIX_SPAWN_SETSIGMASK));
  std::vector<std::string> env = ChildEnvironment(o);
  std::vector<char*> args = Pointers(argv), envp = Pointers(env);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for pid; its exit status, 128 + the signal that ended it, or -1 when
// it was still running after timeout (it is killed then).
inline int WaitExit(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(120)) {
  if (pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

inline constexpr const char* ChildVariable = "QUILLET_TEST_CHILD";

// In a process started by RunFresh: the role it was given; else empty.
inline std::string ChildRole() {
  const char* role = std::getenv(ChildVariable);
  return role != nullptr ? role : "";
}

// Starts this test program again on the running test alone, with
// QUILLET_TEST_CHILD=role and env; the test's body sees the role and does
// the child's part. Returns the pid.
inline pid_t SpawnFresh(const std::string& role, TSpawnOptions o = {}) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  o.Env.emplace_back(ChildVariable, role);
  return Spawn({"/proc/self/exe", filter}, o);
}

// SpawnFresh, then waits: the child's exit status (see WaitExit).
inline int RunFresh(const std::string& role, TSpawnOptions o = {},
                    std::chrono::seconds timeout = std::chrono::seconds(120)) {
  return WaitExit(SpawnFresh(role, std::move(o)), timeout);
}

}  // namespace testspawn
