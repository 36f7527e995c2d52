#include "book/picture_jobs.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "base/book_error.h"
#include "base/parallel.h"
#include "gfx/book_images.h"

namespace {

// Places start a cache line apart (16 pixels), so that two threads decoding
// neighbouring pictures never write into one line.
constexpr std::size_t PlaceStep = 16;

// One block for those of the pictures about to be decoded that have no
// pixels yet, and each one's place in it (none for the others). Thousands of
// small blocks made on every core at once would each grow that core's heap
// a page at a time, every growth a system call that stops the other threads'
// page faults. With no such picture, or the block refused, there are no
// places: each picture then makes its own block, with its own verdict.
std::vector<TPixelPlace> PlacesFor(const std::vector<TPictureJobs::TJob>& jobs,
                                   const std::vector<std::size_t>& which) {
  auto wants = [&](const TPictureJobs::TJob& job) {
    const TXif& view = *job.Item->Image;
    return view.Width == 0 && view.Height == 0 && !view.HasDevice();
  };
  auto room = [](const TPictureJobs::TJob& job) {
    const std::uint64_t pixels = std::uint64_t(job.Stored.Width) * std::uint64_t(job.Stored.Height);
    return (pixels + PlaceStep - 1) / PlaceStep * PlaceStep;
  };
  std::uint64_t total = 0;
  for (std::size_t i : which)
    if (wants(jobs[i])) total += room(jobs[i]);
  std::vector<TPixelPlace> places(which.size());
  if (total == 0 || total > std::uint64_t{SIZE_MAX} / 4 / 2) return places;
  std::shared_ptr<std::uint32_t[]> store(new (std::nothrow)
                                             std::uint32_t[static_cast<std::size_t>(total)]);
  if (!store) return places;
  std::uint32_t* at = store.get();
  for (std::size_t k = 0; k < which.size(); ++k) {
    const TPictureJobs::TJob& job = jobs[which[k]];
    if (!wants(job)) continue;
    places[k] = {store, at};
    at += room(job);
  }
  return places;
}

// Whether the picture's pixels fill more than two of its stream's blocks
// (the level digit after "BZh" gives their size, 100,000 bytes a step), so
// that the stream has several to decode at once.
bool SpansBlocks(const TPictureJobs::TJob& job) {
  if (job.Stored.PackedLength < 4 || job.Packed[3] < '1' || job.Packed[3] > '9') return false;
  const std::uint64_t blockBytes = std::uint64_t(job.Packed[3] - '0') * 100000;
  return std::uint64_t(job.Stored.Width) * std::uint64_t(job.Stored.Height) * 4 > 2 * blockBytes;
}

}  // namespace

// The pictures of which not done yet, each once (two threads on one picture
// would both resize it), longest streams first.
std::vector<std::size_t> TPictureJobs::Order(std::vector<std::size_t> which) const {
  std::sort(which.begin(), which.end());
  which.erase(std::unique(which.begin(), which.end()), which.end());
  which.erase(std::remove_if(which.begin(), which.end(),
                             [&](std::size_t i) { return i >= Jobs.size() || Jobs[i].Done; }),
              which.end());
  std::stable_sort(which.begin(), which.end(), [&](std::size_t a, std::size_t b) {
    return Jobs[a].Stored.PackedLength > Jobs[b].Stored.PackedLength;
  });
  return which;
}

void TPictureJobs::Decode(std::vector<std::size_t> which) { Run(Order(std::move(which)), 0, {}); }

void TPictureJobs::DecodeFirst(std::vector<std::size_t> first,
                               const std::function<void()>& firstDone) {
  std::vector<std::size_t> order = Order(std::move(first));
  // A picture of several blocks is decoded alone, its blocks on every core:
  // in the batch it would hold one core for longer than the rest of the
  // view takes on all of them.
  const auto large = std::stable_partition(order.begin(), order.end(),
                                           [&](std::size_t i) { return !SpansBlocks(Jobs[i]); });
  for (auto i = large; i != order.end(); ++i) DecodeOne(Jobs[*i], {});
  order.erase(large, order.end());
  const std::size_t firstCount = order.size();
  std::vector<bool> inFirst(Jobs.size(), false);
  for (std::size_t i : order) inFirst[i] = true;
  std::vector<std::size_t> rest;
  for (std::size_t i = 0; i < Jobs.size(); ++i)
    if (!inFirst[i]) rest.push_back(i);
  rest = Order(std::move(rest));
  order.insert(order.end(), rest.begin(), rest.end());
  Run(order, firstCount, firstDone);
}

// Jobs are handed out in the order given, so the first firstCount all start
// before any other; the one of them that ends last calls firstDone, also
// when it ends by an exception (its picture is then not Done).
void TPictureJobs::Run(const std::vector<std::size_t>& order, std::size_t firstCount,
                       const std::function<void()>& firstDone) {
  std::atomic<std::size_t> firstLeft{firstCount};
  if (firstCount == 0 && firstDone) firstDone();
  const std::vector<TPixelPlace> places = PlacesFor(Jobs, order);
  ParallelFor(order.size(), [&](std::size_t k) {
    struct TCountDown {
      std::atomic<std::size_t>* Left;
      const std::function<void()>* Done;
      ~TCountDown() {
        if (Left && Left->fetch_sub(1, std::memory_order_acq_rel) == 1 && *Done) (*Done)();
      }
    } countDown{k < firstCount ? &firstLeft : nullptr, &firstDone};
    DecodeOne(Jobs[order[k]], places[k]);
  });
}

void TPictureJobs::DecodeOne(TJob& job, const TPixelPlace& place) {
  try {
    job.Item->StoredBytes = job.Item->Image->DecodeStored(job.Stored, job.Packed, place);
  } catch (const BookError& e) {
    job.Failure = e.what();
  }
  job.Done = true;
}

std::vector<std::size_t> TPictureJobs::Left() const {
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < Jobs.size(); ++i)
    if (!Jobs[i].Done) left.push_back(i);
  return left;
}

void TPictureJobs::ThrowFirstFailure() const {
  for (std::size_t i = 0; i < Jobs.size(); ++i)
    if (Jobs[i].Failure)
      throw BookError("picture " + std::to_string(i) + " (byte " +
                      std::to_string(static_cast<std::size_t>(Jobs[i].Stored.Start) - 5) +
                      " of the images chunk): " + *Jobs[i].Failure);
}
