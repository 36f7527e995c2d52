// ParallelFor over std::thread: threads are made per call (a call costs a
// few tens of microseconds), which is why callers hand it whole chunks and
// pictures, never pixels.
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

thread_local bool InsideJob = false;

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
    return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
  }();
  return count;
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
  std::atomic<std::size_t> next{0};
  std::vector<std::exception_ptr> failures(count);
  auto work = [&] {
    InsideJob = true;
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        job(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
    InsideJob = false;
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones made (and this one) do the rest.
  }
  work();
  for (std::thread& t : helpers) t.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}
