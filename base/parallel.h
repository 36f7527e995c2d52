// Runs independent jobs on the machine's cores. The jobs are numbered; each
// runs exactly once, on some thread, and ParallelFor returns when all are
// done. Results go to slots the caller made per job, so the outcome never
// depends on the number of threads or on their timing.
#pragma once

#include <cstddef>
#include <functional>

// Threads ParallelFor uses at most: the cores, but no more than the
// process's address-space limit holds (AddressSpaceWorkers), never more
// than 64; QUILLET_THREADS in the environment (1 or more) overrides.
unsigned WorkerCount();

// The threads an address-space limit (RLIMIT_AS, ulimit -v) leaves room
// for, at least 1; 64 without a limit. About 270 MiB of limit per thread:
// under 1 GB a good book opens on 3 threads rather than failing on 15.
unsigned AddressSpaceWorkers();

// Calls job(i) for every i in [0, count). Jobs run on up to WorkerCount()
// threads (the caller's among them); a ParallelFor inside a job runs its
// jobs on the calling thread. The first exception a job throws (lowest
// index) is rethrown after every job has ended.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& job);

// Makes the threads ParallelFor will use now, on the calling thread, for a
// program that knows parallel work is coming and has something else to do
// meanwhile on another thread: the first ParallelFor then finds them ready
// (one that comes while they are being made waits for them).
void StartWorkers();

// True inside a job of ParallelFor (where a nested one runs on the caller).
bool InParallelJob();

// While one lives, the thread that made it counts as inside a job: its
// ParallelFor calls run their jobs on it, one after the other. For threads
// that are themselves several doing independent work (a queue's workers),
// which would otherwise each start a full set of helpers.
class TSerialJobs {
 public:
  TSerialJobs();
  ~TSerialJobs();
  TSerialJobs(const TSerialJobs&) = delete;
  TSerialJobs& operator=(const TSerialJobs&) = delete;

 private:
  bool Outer;
};
