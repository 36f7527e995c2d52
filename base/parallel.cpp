// ParallelFor over a pool of threads made once, on first use, and kept
// parked on a condition variable between calls: a parked thread never
// wakes, so an idle process stays idle. Keeping them matters on many
// cores: a thread made and ended per call costs its creation on the
// caller, a stack handed back to the system when it ends (a TLB flush on
// every core the process runs on, in the middle of the other threads'
// work), and the per-thread memory its jobs keep (bzip2's work blocks) made
// and faulted in again. One batch uses the pool at a time; a second caller
// that finds it busy (another thread's batch, not a nested call) makes
// threads of its own for its call, as before.
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <pthread.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <system_error>
#include <thread>
#include <vector>

namespace {

thread_local bool InsideJob = false;

// One call's jobs: taken by number by whoever runs them.
struct TBatch {
  const std::function<void(std::size_t)>& Job;
  std::size_t Count;
  std::atomic<std::size_t> Next{0};
  std::vector<std::exception_ptr> Failures;

  TBatch(const std::function<void(std::size_t)>& job, std::size_t count)
      : Job(job), Count(count), Failures(count) {}

  void Run() {
    InsideJob = true;
    for (std::size_t i; (i = Next.fetch_add(1)) < Count;) {
      try {
        Job(i);
      } catch (...) {
        Failures[i] = std::current_exception();
      }
    }
    InsideJob = false;
  }
};

class TPool {
 public:
  // Runs the batch on the caller and up to helpers pool threads; false,
  // having run nothing, when another thread's batch holds the pool.
  bool TryRun(TBatch& batch, std::size_t helpers) {
    std::unique_lock<std::mutex> owner(Owner, std::try_to_lock);
    // Threads being made ahead are made for this batch: wait for them.
    if (!owner && Warming.load()) owner.lock();
    if (!owner) return false;
    Grow(helpers);
    {
      std::lock_guard<std::mutex> hold(Lock);
      Current = &batch;
      Wanted = std::min(helpers, Threads.size());
      Joined = 0;
    }
    Wake.notify_all();
    batch.Run();
    std::unique_lock<std::mutex> hold(Lock);
    Current = nullptr;  // a helper not yet joined stays parked
    Finished.wait(hold, [&] { return Running == 0; });
    return true;
  }

  // Makes the threads a batch with this many helpers needs, before it comes.
  void Warm(std::size_t helpers) {
    std::lock_guard<std::mutex> owner(Owner);
    Warming = true;
    Grow(helpers);
    Warming = false;
  }

 private:
  // Threads are added up to the count asked for; when the system gives no
  // more, the batch runs on those there are.
  void Grow(std::size_t helpers) {
    while (Threads.size() < helpers) {
      try {
        Threads.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  void Serve() {
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
      Wake.wait(hold, [&] { return Current && Joined < Wanted; });
      TBatch& batch = *Current;
      ++Joined;
      ++Running;
      hold.unlock();
      batch.Run();
      hold.lock();
      if (--Running == 0) Finished.notify_all();
    }
  }

  std::mutex Owner;  // held by the caller whose batch is running, or by Warm
  std::atomic<bool> Warming{false};
  std::mutex Lock;  // guards what follows
  std::condition_variable Wake, Finished;
  std::vector<std::thread> Threads;
  TBatch* Current = nullptr;
  std::size_t Wanted = 0, Joined = 0, Running = 0;
};

// Made on first use and never destroyed: its threads are parked, not
// joined, when the process ends (a static destructor joining them would
// race with jobs still started from other static destructors).
//
// A child made by fork has none of the pool's threads, and its copies of
// the pool's mutexes and condition variables may be held or waited on by
// threads that are not there (waking one then waits for them forever): the
// child forgets the pool and makes its own on first use. The one forgotten
// stays reachable, for leak checkers, and is never touched again.
std::atomic<TPool*> ThePool{nullptr};
TPool* Forgotten[4] = {};
int ForgottenCount = 0;

// (Windows has no fork: winpthreads' pthread_atfork is a macro that drops it.)
[[maybe_unused]] void ForgetPoolInChild() {
  TPool* old = ThePool.exchange(nullptr);
  if (old && ForgottenCount < 4) Forgotten[ForgottenCount++] = old;
}

TPool& Pool() {
  static const bool watched = [] {
    return pthread_atfork(nullptr, nullptr, &ForgetPoolInChild) == 0;
  }();
  (void)watched;
  TPool* pool = ThePool.load();
  if (pool) return *pool;
  auto* made = new TPool;
  if (ThePool.compare_exchange_strong(pool, made)) return *made;
  delete made;  // another thread's came first
  return *pool;
}

// A batch on threads made for this call alone.
void RunOnOwnThreads(TBatch& batch, std::size_t helpers) {
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back([&] { batch.Run(); });
  } catch (const std::system_error&) {
    // No more threads to be had: the ones made (and this one) do the rest.
  }
  batch.Run();
  for (std::thread& t : threads) t.join();
}

}  // namespace

bool InParallelJob() { return InsideJob; }

TSerialJobs::TSerialJobs() : Outer(InsideJob) { InsideJob = true; }

TSerialJobs::~TSerialJobs() { InsideJob = Outer; }

unsigned WorkerCount() {
  static const unsigned count = [] {
    if (const char* forced = std::getenv("QUILLET_THREADS")) {
      const long n = std::strtol(forced, nullptr, 10);
      if (n >= 1) return static_cast<unsigned>(std::min(n, 64L));
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, AddressSpaceWorkers());
  }();
  return count;
}

unsigned AddressSpaceWorkers() {
#ifdef _WIN32
  return 64;  // a 64-bit process has no address space limit to share out
#else
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 64;
  // Half the address space stays for the program's own data (a book's
  // pictures); each thread of the rest costs its stack, the malloc arena it
  // gets (reserved whole on first use) and its jobs' memory.
  const std::uint64_t perWorker = std::uint64_t{136} << 20;
  const std::uint64_t workers = std::uint64_t{limit.rlim_cur} / 2 / perWorker;
  return static_cast<unsigned>(std::clamp<std::uint64_t>(workers, 1, 64));
#endif
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& job) {
  const std::size_t threads = std::min<std::size_t>(InsideJob ? 1 : WorkerCount(), count);
  if (threads <= 1) {
    const bool outer = InsideJob;
    InsideJob = true;
    try {
      for (std::size_t i = 0; i < count; ++i) job(i);
    } catch (...) {
      InsideJob = outer;
      throw;
    }
    InsideJob = outer;
    return;
  }
  TBatch batch(job, count);
  if (!Pool().TryRun(batch, threads - 1)) RunOnOwnThreads(batch, threads - 1);
  for (const std::exception_ptr& f : batch.Failures)
    if (f) std::rethrow_exception(f);
}

void StartWorkers() {
  const unsigned helpers = WorkerCount() - 1;
  if (helpers > 0) Pool().Warm(helpers);
}
