// Writes rendered views as PNG files on worker threads while the reader
// draws the next ones. At most a few views wait at any time, so memory stays
// that of a handful of views however many are written.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/render/render.h"

class TPngQueue {
 public:
  // failed(error) is called, from some worker thread, once per file that
  // could not be written, with "PATH: reason" (never two calls at once).
  template <typename OnFailure>
  explicit TPngQueue(OnFailure failed) : Failed(std::move(failed)) {
    Start();
  }
  ~TPngQueue();
  TPngQueue(const TPngQueue&) = delete;
  TPngQueue& operator=(const TPngQueue&) = delete;

  // Queues one file; waits while the queue is full.
  void Add(std::string path, TRenderedView view);
  // Waits until every queued file is written; true when all were.
  bool Finish();
  // The pixels of a view already written, for the next view to be drawn
  // into (empty when none is spare).
  std::vector<std::uint32_t> TakeSpare();

 private:
  struct TJob {
    std::string Path;
    TRenderedView View;
  };
  void Start();
  void Work();

  std::function<void(const std::string&)> Failed;
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TJob> Jobs;
  std::vector<std::vector<std::uint32_t>> Spare;  // at most two
  std::size_t Capacity = 1;
  bool Closing = false;
  bool AllWritten = true;
  std::vector<std::thread> Workers;
};
