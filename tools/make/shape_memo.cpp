#include "tools/make/shape_memo.h"

#include <functional>

// At least one slot, as IndexOf takes a remainder by their number.
TShapeMemo::TShapeMemo(size_t slots, size_t room) : Slots(slots ? slots : 1), Room(room) {
  for (TSlot& s : Slots) {
    s.Name.reserve(Room);
    s.Text.reserve(Room);
    s.Run.Glyphs.reserve(Room);
  }
}

size_t TShapeMemo::IndexOf(const TShapeFace& face, const std::string& text, bool features) const {
  size_t h = std::hash<std::string>()(text);
  h = h * 1000003u ^ std::hash<std::string>()(face.Name);
  h = h * 1000003u ^ std::hash<std::int32_t>()(face.Size);
  h = h * 1000003u ^ (size_t(face.Flags) << 1 | (features ? 1u : 0u));
  return h % Slots.size();
}

const TShapedRun* TShapeMemo::Find(const TShapeFace& face, const std::string& text,
                                   bool features) const {
  const TSlot& s = Slots[IndexOf(face, text, features)];
  if (!s.Used || s.Features != features || s.Size != face.Size || s.Flags != face.Flags ||
      s.Text != text || s.Name != face.Name)
    return nullptr;
  return &s.Run;
}

const TShapedRun* TShapeMemo::Keep(const TShapeFace& face, const std::string& text, bool features,
                                   const TShapedRun& run) {
  // Tested before the slot is touched, so a refused run leaves the one already there findable.
  if (text.size() > Room || face.Name.size() > Room || run.Glyphs.size() > Room) return nullptr;
  TSlot& s = Slots[IndexOf(face, text, features)];
  // Assigned into the room reserved above: no allocation.
  s.Used = true;
  s.Features = features;
  s.Size = face.Size;
  s.Flags = face.Flags;
  s.Name.assign(face.Name);
  s.Text.assign(text);
  s.Run.Glyphs.assign(run.Glyphs.begin(), run.Glyphs.end());
  s.Run.Width = run.Width;
  return &s.Run;
}
