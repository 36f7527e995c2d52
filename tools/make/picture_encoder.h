// Compresses pictures on other cores while the book is still being set:
// a word's picture is known as soon as the word is first seen, long before
// the container is written. The record made is exactly the writer's
// (EncodeImageRecord), so the bytes of the book do not depend on whether
// or when a picture went through here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

class TPictureEncoder {
 public:
  // Encodes with `streams`, on threads beside the caller's.
  explicit TPictureEncoder(const StreamOptions& streams);
  // Runs what is still queued (on this thread too), then ends the threads.
  ~TPictureEncoder();
  TPictureEncoder(const TPictureEncoder&) = delete;
  TPictureEncoder& operator=(const TPictureEncoder&) = delete;

  // Queues the picture; the record is ready once the future is.
  std::shared_future<std::vector<std::uint8_t>> Encode(std::shared_ptr<const ImageSpec> picture);

 private:
  bool RunOne(std::unique_lock<std::mutex>& lock);
  void Work();

  StreamOptions Streams;
  std::mutex Lock;
  std::condition_variable Ready;
  std::deque<std::packaged_task<std::vector<std::uint8_t>()>> Queue;
  bool Stopping = false;
  std::vector<std::thread> Threads;
};
