// Memory for libbz2's streams, kept for the next stream of the same thread.
// The library asks for the same few large blocks for every stream (the
// decoder's state and table, the compressor's work arrays), sized by the
// block size whatever the input's length; a book holds one stream per
// picture, and fresh blocks each time cost more in page faults than the
// work on a small picture.
//
// Hand Alloc, Free and the memory itself to a bz_stream's bzalloc, bzfree
// and opaque. Requests below cachedFrom bytes, and any beyond the Slots
// blocks in use at once, go to the heap as usual.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

template <std::size_t Slots>
class TBz2Memory {
 public:
  explicit TBz2Memory(std::size_t cachedFrom) : CachedFrom(cachedFrom) {}

  static void* Alloc(void* self, int items, int size) {
    return static_cast<TBz2Memory*>(self)->Take(static_cast<std::size_t>(items) *
                                                static_cast<std::size_t>(size));
  }
  static void Free(void* self, void* p) { static_cast<TBz2Memory*>(self)->Give(p); }

 private:
  struct TSlot {
    std::unique_ptr<char[]> Block;
    std::size_t Size = 0;
    bool InUse = false;
  };

  void* Take(std::size_t bytes) {
    if (bytes < CachedFrom) return std::malloc(bytes);
    // The smallest free block that holds it; else the largest free one grows.
    TSlot* pick = nullptr;
    for (TSlot& s : Slot)
      if (!s.InUse && s.Size >= bytes && (!pick || s.Size < pick->Size)) pick = &s;
    if (!pick) {
      for (TSlot& s : Slot)
        if (!s.InUse && (!pick || s.Size > pick->Size)) pick = &s;
      if (!pick) return std::malloc(bytes);
      pick->Block.reset();
      pick->Size = 0;
      pick->Block.reset(new (std::nothrow) char[bytes]);
      if (!pick->Block) return nullptr;
      pick->Size = bytes;
    }
    pick->InUse = true;
    return pick->Block.get();
  }

  void Give(void* p) {
    for (TSlot& s : Slot)
      if (p && p == s.Block.get()) {
        s.InUse = false;
        return;
      }
    std::free(p);
  }

  std::size_t CachedFrom;
  TSlot Slot[Slots];
};
