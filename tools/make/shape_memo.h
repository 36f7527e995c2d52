// Shaped runs kept from one book to the next by a caller that sets many
// books in one process (the markup fuzz target): a run is a function of its
// face, text and features alone, so a run found here is the run the shaper
// would make, and the book is the same byte for byte.
//
// A fixed number of slots, each with room made when the memo is made; a run
// kept takes a slot (the latest wins) and copies into the room it has, so
// nothing is allocated after construction. Runs whose face name, text or
// glyphs do not fit the room are not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/make/shaper.h"

class TShapeMemo {
 public:
  // slots: how many runs are kept; room: the longest text (and face name,
  // and the most glyphs) a kept run may have.
  TShapeMemo(size_t slots, size_t room);

  // The run kept for this face, text and features, or null.
  const TShapedRun* Find(const TShapeFace& face, const std::string& text, bool features) const;
  // Keeps the run; its kept copy, or null when it does not fit the room.
  const TShapedRun* Keep(const TShapeFace& face, const std::string& text, bool features,
                         const TShapedRun& run);

 private:
  struct TSlot {
    bool Used = false;
    bool Features = false;
    std::int32_t Size = 0;
    std::uint8_t Flags = 0;
    std::string Name;
    std::string Text;
    TShapedRun Run;
  };
  size_t IndexOf(const TShapeFace& face, const std::string& text, bool features) const;

  std::vector<TSlot> Slots;
  size_t Room;
};
