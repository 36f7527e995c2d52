// Decoding a book's pictures in batches: the view's first, the rest behind
// them, every picture into its own place of one shared block.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "book/picture_jobs.h"
#include "gfx/book_images.h"
#include "../gfx/gfx_helpers.h"

using namespace gfxtest;

namespace {

// Pictures of (i + 1) x 2 pixels, each word naming its picture and place;
// the damaged ones have a byte of their stream's block data flipped.
class PictureBatch {
 public:
  // wide: picture 0 is that many pixels wide and 250 high instead, enough
  // for several blocks of its stream (level 1: 100,000 bytes a block).
  PictureBatch(int count, const std::vector<std::size_t>& damaged, int wide = 0) : Wide(wide) {
    for (int i = 0; i < count; ++i) {
      Packed.push_back(Pack(RawBottomUp(Width(i), Height(i), Expected(i)), 1));
      for (std::size_t d : damaged)
        if (d == static_cast<std::size_t>(i)) Packed.back()[Packed.back().size() / 2] ^= 0x5A;
    }
    for (int i = 0; i < count; ++i) {
      Items.push_back(std::make_unique<TImageItem>());
      TXif::TStoredPicture stored;
      stored.Start = 100 + 10 * i;
      stored.PackedLength = static_cast<std::uint32_t>(Packed[i].size());
      stored.Width = Width(i);
      stored.Height = Height(i);
      Jobs.Jobs.push_back({Items.back().get(), stored, Packed[i].data(), std::nullopt, false});
    }
  }

  int Width(int i) const { return i == 0 && Wide ? Wide : i + 1; }
  int Height(int i) const { return i == 0 && Wide ? 250 : 2; }
  Words Expected(int i) const {
    Words w;
    for (int p = 0; p < Width(i) * Height(i); ++p)
      w.push_back((0x010000u * (i + 1) + static_cast<std::uint32_t>(p) * 2654435761u) & 0xFFFFFFu);
    return w;
  }

  int Wide = 0;
  std::vector<std::vector<std::uint8_t>> Packed;
  std::vector<std::unique_ptr<TImageItem>> Items;
  TPictureJobs Jobs;
};

Words Read(const TXif& v) {
  Words w;
  for (int y = 0; y < v.Height; ++y)
    for (int x = 0; x < v.Width; ++x) w.push_back(*v.PixelAddress(x, y));
  return w;
}

}  // namespace

TEST(PictureJobs, TheFirstAreDoneWhenTheirTurnEndsAndEveryPictureDecodesOnce) {
  struct Case {
    const char* name;
    std::vector<std::size_t> first, damaged;
    int firstFailure;  // -1: none
    int wide = 0;      // picture 0 of several blocks, this wide
  } cases[] = {
      {"view before a damaged later picture", {4, 1, 4, 99}, {2}, 2},
      {"a damaged view picture", {3, 0}, {3, 5}, 3},
      {"no view pictures", {}, {}, -1},
      {"every picture in view", {0, 1, 2, 3, 4, 5}, {}, -1},
      {"a view picture of several blocks", {0, 2}, {}, -1, 250},
      {"a damaged view picture of several blocks", {0, 2}, {0}, 0, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBatch batch(6, c.damaged, c.wide);
    std::atomic<int> calls{0};
    bool firstWereDone = true;
    batch.Jobs.DecodeFirst(c.first, [&] {
      ++calls;
      for (std::size_t i : c.first)
        if (i < batch.Jobs.Jobs.size() && !batch.Jobs.Jobs[i].Done) firstWereDone = false;
    });
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(firstWereDone);
    EXPECT_TRUE(batch.Jobs.Left().empty());
    for (int i = 0; i < 6; ++i) {
      const TXif& view = *batch.Items[i]->Image;
      const bool damaged = batch.Jobs.Jobs[i].Failure.has_value();
      EXPECT_EQ(damaged, std::count(c.damaged.begin(), c.damaged.end(), std::size_t(i)) > 0) << i;
      if (damaged) {
        EXPECT_EQ(view.Width, 0) << i;  // left empty, as it was
      } else {
        EXPECT_EQ(Read(view), batch.Expected(i)) << i;
      }
    }
    if (c.firstFailure < 0) {
      EXPECT_NO_THROW(batch.Jobs.ThrowFirstFailure());
    } else {
      try {
        batch.Jobs.ThrowFirstFailure();
        ADD_FAILURE() << "no verdict";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("picture " + std::to_string(c.firstFailure) + " ", 0),
                  0u)
            << e.what();
      }
    }
  }
}

// The pictures share one block and outlive the batch that made it.
TEST(PictureJobs, PicturesKeepTheirPixelsAfterTheJobsAreGone) {
  std::vector<std::unique_ptr<TImageItem>> items;
  Words expected[5];
  {
    PictureBatch batch(5, {});
    batch.Jobs.Decode({0, 1, 2, 3, 4});
    items = std::move(batch.Items);
    for (int i = 0; i < 5; ++i) expected[i] = batch.Expected(i);
  }
  items.erase(items.begin() + 1);  // one let go early gives up only its own hold
  for (std::size_t k = 0; k < items.size(); ++k) {
    const int i = k == 0 ? 0 : static_cast<int>(k) + 1;
    EXPECT_EQ(Read(*items[k]->Image), expected[i]) << i;
  }
}
