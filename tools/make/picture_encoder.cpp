#include "tools/make/picture_encoder.h"

#include "base/parallel.h"

TPictureEncoder::TPictureEncoder(const StreamOptions& streams) : Streams(streams) {
  const unsigned workers = WorkerCount();
  for (unsigned i = 1; i < workers; ++i) Threads.emplace_back([this] { Work(); });
}

TPictureEncoder::~TPictureEncoder() {
  std::unique_lock<std::mutex> lock(Lock);
  while (RunOne(lock)) {}
  Stopping = true;
  lock.unlock();
  Ready.notify_all();
  for (std::thread& t : Threads) t.join();
}

std::shared_future<std::vector<std::uint8_t>> TPictureEncoder::Encode(
    std::shared_ptr<const ImageSpec> picture) {
  const StreamOptions streams = Streams;
  // The task's state outlives its run (the future holds it) and the picture
  // holds the future: the picture is let go of as the task runs, or the two
  // would keep each other alive.
  std::packaged_task<std::vector<std::uint8_t>()> task(
      [picture = std::move(picture), streams]() mutable {
        const std::shared_ptr<const ImageSpec> mine = std::move(picture);
        return EncodeImageRecord(*mine, streams);
      });
  std::shared_future<std::vector<std::uint8_t>> result = task.get_future().share();
  if (Threads.empty()) {
    task();  // one core: nothing to overlap with
    return result;
  }
  {
    const std::lock_guard<std::mutex> guard(Lock);
    Queue.push_back(std::move(task));
  }
  Ready.notify_one();
  return result;
}

// Takes the first queued task and runs it unlocked; false when none is queued.
bool TPictureEncoder::RunOne(std::unique_lock<std::mutex>& lock) {
  if (Queue.empty()) return false;
  std::packaged_task<std::vector<std::uint8_t>()> task = std::move(Queue.front());
  Queue.pop_front();
  lock.unlock();
  task();  // an exception is kept in the future
  lock.lock();
  return true;
}

void TPictureEncoder::Work() {
  std::unique_lock<std::mutex> lock(Lock);
  for (;;) {
    Ready.wait(lock, [this] { return Stopping || !Queue.empty(); });
    if (!RunOne(lock) && Stopping) return;
  }
}
