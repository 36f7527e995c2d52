// ParallelFor: every job once, the lowest failing job's exception, nested
// calls and serial scopes on the calling thread.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "tests/common/spawn.h"

namespace {

// The threads a ParallelFor of count jobs ran them on.
std::set<std::thread::id> ThreadsOf(std::size_t count) {
  std::mutex lock;
  std::set<std::thread::id> seen;
  ParallelFor(count, [&](std::size_t) {
    // Long enough that a second thread, when there is one, takes some jobs.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::lock_guard<std::mutex> hold(lock);
    seen.insert(std::this_thread::get_id());
  });
  return seen;
}

TEST(ParallelFor, RunsEveryJobExactlyOnce) {
  for (std::size_t count : {0u, 1u, 7u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    ParallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
  }
}

// Whichever thread fails first, the verdict is that of the lowest job.
TEST(ParallelFor, RethrowsTheLowestFailingJob) {
  std::atomic<int> ran{0};
  try {
    ParallelFor(64, [&](std::size_t i) {
      ran.fetch_add(1);
      if (i == 40 || i == 9 || i == 63) throw std::runtime_error("job " + std::to_string(i));
    });
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "job 9");
  }
  EXPECT_GE(ran.load(), 10);
}

TEST(ParallelFor, NestedCallsAndSerialScopesRunOnTheCallingThread) {
  const std::thread::id self = std::this_thread::get_id();
  {
    const TSerialJobs serial;
    EXPECT_TRUE(InParallelJob());
    EXPECT_EQ(ThreadsOf(32), std::set<std::thread::id>{self});
  }
  EXPECT_FALSE(InParallelJob());
  ParallelFor(4, [](std::size_t) {
    const std::thread::id job = std::this_thread::get_id();
    EXPECT_EQ(ThreadsOf(8), std::set<std::thread::id>{job});
    EXPECT_TRUE(InParallelJob());
  });
  if (WorkerCount() > 1) {
    EXPECT_GT(ThreadsOf(64).size(), 1u);
  }
}

// A child made by fork has none of the pool's threads, whatever they were
// doing at the fork (parked, or still leaving the batch just ended): its
// jobs all run, on threads of its own, and it never waits for the parent's.
// Forking after threads is this test's very subject, so the forks happen in
// a fresh process of this program whose only threads are the pool's, never
// in the test runner; every child ends by an alarm if it gets stuck.
TEST(ParallelFor, RunsInAChildMadeByFork) {
  if (WorkerCount() < 2) GTEST_SKIP() << "one thread: no pool";
  if (testspawn::ChildRole() != "forking") {
    EXPECT_EQ(testspawn::RunFresh("forking"), 0);
    return;
  }
  alarm(60);
  for (int round = 0; round < 100; ++round) {
    ParallelFor(64, [](std::size_t) {});  // the fork follows the batch at once
    const pid_t child = fork();
    if (child < 0) std::_Exit(2);
    if (child == 0) {
      alarm(10);  // a child stuck on the parent's threads ends by the signal
      std::atomic<int> runs{0};
      for (int batch = 0; batch < 3; ++batch)
        ParallelFor(100, [&](std::size_t) { runs.fetch_add(1); });
      _exit(runs.load() == 300 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::_Exit(10 + round % 100);
  }
  std::_Exit(0);
}

// Threads made ahead, on one thread, while another's batch comes: in a
// fresh process (which starts without a pool) every job still runs once and
// neither waits for ever.
TEST(ParallelFor, ABatchThatComesWhileTheThreadsAreMadeRunsEveryJob) {
  if (WorkerCount() < 2) GTEST_SKIP() << "one thread: no pool";
  if (testspawn::ChildRole() == "fresh") {
    alarm(10);
    std::atomic<int> runs{0};
    std::thread batch([&] {
      for (int b = 0; b < 3; ++b) ParallelFor(100, [&](std::size_t) { runs.fetch_add(1); });
    });
    StartWorkers();
    batch.join();
    ParallelFor(100, [&](std::size_t) { runs.fetch_add(1); });
    std::_Exit(runs.load() == 400 ? 0 : 1);
  }
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(testspawn::RunFresh("fresh"), 0) << "round " << round;
  }
}

// An address-space limit lowers the threads to what it holds: each thread
// costs its stack and arena, and a tight limit once failed a good book on
// many cores where two threads read it. The soft limit is lowered only for
// the look and put back at once.
TEST(Parallel, AnAddressSpaceLimitLowersTheThreads) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
  struct Case {
    std::uint64_t limit;
    unsigned atMost, atLeast;
  } cases[] = {{100u << 20, 1, 1}, {250u << 20, 1, 1}, {1u << 30, 4, 2}, {4ull << 30, 16, 8}};
  for (const Case& c : cases) {
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < c.limit) continue;
    rlimit lowered = saved;
    lowered.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lowered), 0);
    const unsigned workers = AddressSpaceWorkers();
    ::setrlimit(RLIMIT_AS, &saved);
    EXPECT_LE(workers, c.atMost) << c.limit;
    EXPECT_GE(workers, c.atLeast) << c.limit;
  }
  if (saved.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(AddressSpaceWorkers(), 64u);
  }
}

}  // namespace
