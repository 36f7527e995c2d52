// fuzz_markup's memory of the image records it has made: a mutated source
// sets mostly the words of the input it came from, and the digits and the
// cover are the same in every book, so most pictures of a run were already
// compressed by an earlier one. A picture found here goes to the writer as
// its record made beforehand (ImageSpec::Encoded); any other is encoded now
// with EncodeImageRecord, exactly as the writer would, and kept. The book's
// bytes are the same either way.
//
// The slots are made once, before the first input, each with a small block
// of its own: keeping a record then frees as many blocks as it takes, so
// libFuzzer's count of allocations still balances over a run (an unbalanced
// run is run again to look for a leak).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/bookwriter/bookwriter.h"

namespace fuzzinput {

class TRecordCache {
 public:
  // slots: how many records are kept (one per slot, the latest wins);
  // pictures of more than maxWords pixels are always encoded afresh.
  TRecordCache(size_t slots, size_t maxWords) : Slots(slots), MaxWords(maxWords) {
    for (TSlot& s : Slots) {
      s.Pixels.reserve(1);
      s.Record.reserve(1);
    }
  }

  // Gives every picture of book the record the writer's default streams
  // make of it.
  void Fill(BookSpec& book) {
    for (ImageSpec& image : book.Images) {
      std::promise<std::vector<std::uint8_t>> made;
      made.set_value(Record(image));
      image.Encoded = made.get_future().share();
      image.EncodedLevel = 0;
      image.EncodedSplit = false;
    }
  }

 private:
  struct TSlot {
    bool Used = false;
    std::int32_t Ascent = 0, Width = 0, Height = 0;
    std::uint8_t Overhang = 0;
    std::vector<std::uint32_t> Pixels;
    std::vector<std::uint8_t> Record;
  };

  static bool Same(const TSlot& s, const ImageSpec& image) {
    return s.Used && s.Ascent == image.Ascent && s.Overhang == image.Overhang &&
           s.Width == image.Width && s.Height == image.Height && s.Pixels == image.Pixels;
  }

  TSlot& SlotOf(const ImageSpec& image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.Pixels.data()),
                                 image.Pixels.size() * sizeof(std::uint32_t));
    size_t h = std::hash<std::string_view>()(bytes);
    for (std::int32_t v : {image.Ascent, std::int32_t{image.Overhang}, image.Width, image.Height})
      h = h * 1000003u ^ std::hash<std::int32_t>()(v);
    return Slots[h % Slots.size()];
  }

  std::vector<std::uint8_t> Record(const ImageSpec& image) {
    if (image.Pixels.size() > MaxWords) return EncodeImageRecord(image);
    TSlot& s = SlotOf(image);
    if (!Same(s, image)) {
      s.Record = EncodeImageRecord(image);
      s.Pixels = image.Pixels;
      s.Ascent = image.Ascent;
      s.Overhang = image.Overhang;
      s.Width = image.Width;
      s.Height = image.Height;
      s.Used = true;
    }
    return s.Record;
  }

  std::vector<TSlot> Slots;
  size_t MaxWords;
};

}  // namespace fuzzinput
