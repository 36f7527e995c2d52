#include "book/picture_jobs.h"

#include <algorithm>

#include "base/book_error.h"
#include "base/parallel.h"
#include "gfx/book_images.h"

void TPictureJobs::Decode(std::vector<std::size_t> which) {
  // Each once: two threads on one picture would both resize it.
  std::sort(which.begin(), which.end());
  which.erase(std::unique(which.begin(), which.end()), which.end());
  which.erase(std::remove_if(which.begin(), which.end(),
                             [&](std::size_t i) { return i >= Jobs.size() || Jobs[i].Done; }),
              which.end());
  std::stable_sort(which.begin(), which.end(), [&](std::size_t a, std::size_t b) {
    return Jobs[a].Stored.PackedLength > Jobs[b].Stored.PackedLength;
  });
  ParallelFor(which.size(), [&](std::size_t k) {
    TJob& job = Jobs[which[k]];
    try {
      job.Item->StoredBytes = job.Item->Image->DecodeStored(job.Stored, job.Packed);
    } catch (const BookError& e) {
      job.Failure = e.what();
    }
    job.Done = true;
  });
}

std::vector<std::size_t> TPictureJobs::Left() const {
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < Jobs.size(); ++i)
    if (!Jobs[i].Done) left.push_back(i);
  return left;
}

bool TPictureJobs::Failed() const {
  return std::any_of(Jobs.begin(), Jobs.end(), [](const TJob& job) { return job.Failure.has_value(); });
}

void TPictureJobs::ThrowFirstFailure() const {
  for (std::size_t i = 0; i < Jobs.size(); ++i)
    if (Jobs[i].Failure)
      throw BookError("picture " + std::to_string(i) + " (byte " +
                      std::to_string(static_cast<std::size_t>(Jobs[i].Stored.Start) - 5) +
                      " of the images chunk): " + *Jobs[i].Failure);
}
