#include "book/carried_fonts.h"

#include <set>

#include "platform/api.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads little-endian numbers from the section, never past its end: a read
// that does not fit sets Failed and gives 0.
class TCursor {
 public:
  TCursor(const uint8_t* data, uint64_t length) : Data(data), Length(length) {}
  uint64_t Take(int bytes) {
    // Pos never passes Length, so the subtraction cannot wrap. Failed is sticky: after one miss
    // every read gives 0, which lets callers make several reads and test once.
    if (Failed || Length - Pos < static_cast<uint64_t>(bytes)) {
      Failed = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | Data[Pos + i];
    Pos += static_cast<uint64_t>(bytes);
    return v;
  }
  // The length is tested before the string is built, so a damaged count cannot cause a large
  // allocation.
  std::string Text(uint64_t n) {
    if (Failed || Length - Pos < n) {
      Failed = true;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(Data + Pos), static_cast<size_t>(n));
    Pos += n;
    return s;
  }
  bool Failed = false;

 private:
  const uint8_t* Data;
  uint64_t Length;
  uint64_t Pos = 0;
};

// Stored bits, shared by writer and reader; changing a value changes the meaning of sections
// already written.
constexpr uint8_t FlagBold = 1, FlagItalic = 2, FlagEmbolden = 4, FlagOblique = 8;

}  // namespace

std::vector<uint8_t> WriteCarriedFonts(const TCarriedFonts& fonts) {
  std::vector<uint8_t> head;
  PutU32(head, static_cast<uint32_t>(fonts.Files.size()));
  // The file table's offsets depend on the head's size: write the faces
  // first into their own buffer.
  std::vector<uint8_t> faces;
  PutU32(faces, static_cast<uint32_t>(fonts.Faces.size()));
  for (const TCarriedFace& f : fonts.Faces) {
    faces.push_back(static_cast<uint8_t>((f.Bold ? FlagBold : 0) | (f.Italic ? FlagItalic : 0) |
                                         (f.Embolden ? FlagEmbolden : 0) |
                                         (f.Oblique ? FlagOblique : 0)));
    PutU32(faces, f.File);
    PutU32(faces, f.Index);
    // Cut to 65535 bytes so that the length fits its u16 field.
    const std::string name = f.Family.substr(0, 0xFFFF);
    PutU16(faces, static_cast<uint16_t>(name.size()));
    faces.insert(faces.end(), name.begin(), name.end());
  }
  // Where the first file's bytes start: count, table, then faces. With 2 files and 30 bytes of
  // faces that is 4 + 32 + 30 = 66; if the first file has 100 bytes, the second starts at 166.
  uint64_t offset = 4 + 16 * fonts.Files.size() + faces.size();
  for (const auto& file : fonts.Files) {
    PutU64(head, offset);
    PutU64(head, file.size());
    offset += file.size();
  }
  head.insert(head.end(), faces.begin(), faces.end());
  for (const auto& file : fonts.Files) head.insert(head.end(), file.begin(), file.end());
  return head;
}

TCarriedFaceKey CarriedFaceKey(const TCarriedFace& face) {
  std::string family = face.Family;
  for (char& c : family)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return {std::move(family), face.Bold, face.Italic};
}

std::vector<TCarriedFaceView> ReadCarriedFonts(const uint8_t* section, uint64_t length,
                                               uint64_t* repeated) {
  std::vector<TCarriedFaceView> out;
  if (repeated) *repeated = 0;
  if (!section) return out;
  std::set<TCarriedFaceKey> seen;
  TCursor in(section, length);
  const uint64_t fileCount = in.Take(4);
  // Each file entry takes 16 bytes: a count the section cannot hold is
  // damage, not a reason to reserve memory.
  if (in.Failed || fileCount > length / 16) return out;
  struct TSpan {
    uint64_t Offset, Length;
  };
  std::vector<TSpan> files;
  for (uint64_t i = 0; i < fileCount; ++i) {
    const uint64_t offset = in.Take(8), size = in.Take(8);
    if (in.Failed) return out;
    files.push_back({offset, size});
  }
  const uint64_t faceCount = in.Take(4);
  for (uint64_t i = 0; i < faceCount && !in.Failed; ++i) {
    TCarriedFaceView view;
    const uint8_t flags = static_cast<uint8_t>(in.Take(1));
    view.Face.File = static_cast<uint32_t>(in.Take(4));
    view.Face.Index = static_cast<uint32_t>(in.Take(4));
    view.Face.Family = in.Text(in.Take(2));
    if (in.Failed) break;
    view.Face.Bold = flags & FlagBold;
    view.Face.Italic = flags & FlagItalic;
    view.Face.Embolden = flags & FlagEmbolden;
    view.Face.Oblique = flags & FlagOblique;
    if (view.Face.File >= files.size()) continue;
    const TSpan span = files[view.Face.File];
    if (span.Length == 0 || span.Offset > length || span.Length > length - span.Offset) continue;
    if (!seen.insert(CarriedFaceKey(view.Face)).second) {
      if (repeated) ++*repeated;
      continue;
    }
    view.Data = section + span.Offset;
    view.Size = span.Length;
    out.push_back(std::move(view));
  }
  return out;
}

void UseCarriedFonts(const std::vector<TCarriedFaceView>& faces) {
  for (const TCarriedFaceView& f : faces) {
    // Bold and Italic go with the family as the style asked for; this struct says which face of
    // the file to use and what to imitate.
    plat::InstalledFont how;
    how.index = static_cast<int>(f.Face.Index);
    how.embolden = f.Face.Embolden;
    how.oblique = f.Face.Oblique;
    plat::UseCarriedFont(f.Face.Family, f.Face.Bold, f.Face.Italic, f.Data,
                         static_cast<std::size_t>(f.Size), how);
  }
}
