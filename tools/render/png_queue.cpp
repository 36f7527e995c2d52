#include "tools/render/png_queue.h"

#include "app/drive/png_write.h"
#include "base/parallel.h"
#include "base/whole_file.h"

#include <algorithm>

void TPngQueue::Start() {
  // A few encoders keep up with the drawing; each view waiting or being
  // encoded costs about three times its pixels.
  const unsigned n = std::clamp(WorkerCount() > 1 ? WorkerCount() - 1 : 1u, 1u, 4u);
  Capacity = n;
  for (unsigned i = 0; i < n; ++i) Workers.emplace_back([this] { Work(); });
}

TPngQueue::~TPngQueue() { Finish(); }

void TPngQueue::Add(std::string path, TRenderedView view) {
  std::unique_lock<std::mutex> hold(Lock);
  Changed.wait(hold, [this] { return Jobs.size() < Capacity; });
  Jobs.push_back({std::move(path), std::move(view)});
  Changed.notify_all();
}

bool TPngQueue::Finish() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Closing = true;
  }
  Changed.notify_all();
  for (std::thread& t : Workers) t.join();
  Workers.clear();
  std::lock_guard<std::mutex> hold(Lock);
  return AllWritten;
}

std::vector<std::uint32_t> TPngQueue::TakeSpare() {
  std::lock_guard<std::mutex> hold(Lock);
  if (Spare.empty()) return {};
  std::vector<std::uint32_t> pixels = std::move(Spare.back());
  Spare.pop_back();
  return pixels;
}

void TPngQueue::Work() {
  // The workers are the parallelism: each encodes its file on its own
  // thread (a file's strips do not depend on the threads that deflate them).
  const TSerialJobs serial;
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> hold(Lock);
      Changed.wait(hold, [this] { return Closing || !Jobs.empty(); });
      if (Jobs.empty()) return;
      job = std::move(Jobs.front());
      Jobs.pop_front();
    }
    Changed.notify_all();
    std::string error;
    const bool ok = WriteFileAtomically(
        job.Path, EncodePng(job.View.Pixels.data(), job.View.Width, job.View.Height), error);
    std::lock_guard<std::mutex> hold(Lock);
    if (!ok) {
      AllWritten = false;
      Failed(error);
    }
    // One or two spare views keep the drawing supplied; more would only
    // add to the peak.
    if (Spare.size() < 2) Spare.push_back(std::move(job.View.Pixels));
  }
}
