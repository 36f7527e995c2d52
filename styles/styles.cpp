#include "styles/styles.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "styles/record_reader.h"

// ---- TStyleFont -------------------------------------------------------------

void TStyleFont::SetName(const std::string& name) {
  Name = name;
  NameSum = 0;
  for (unsigned char c : Name) NameSum += c;
}

bool TStyleFont::SameFont(const TStyleFont& other) const {
  return NameSum == other.NameSum && Flags == other.Flags && Size == other.Size &&
         Color == other.Color;
}

// ---- TStyle -----------------------------------------------------------------

TStyle::TStyle(uint8_t kind) : Kind(kind), Font(std::make_unique<TStyleFont>()) {}

TStyle::TStyle(const TStyle& source) { Assign(source); }

TStyle& TStyle::operator=(const TStyle& source) {
  if (this != &source) Assign(source);
  return *this;
}

TStyle::~TStyle() = default;

void TStyle::Assign(const TStyle& source) {
  Link = source.Link;
  Kind = source.Kind;
  auto font = std::make_unique<TStyleFont>();
  if (source.Font) {
    font->SetName(source.Font->GetName());
    font->Flags = source.Font->Flags;
    font->Size = source.Font->Size;
    font->Color = source.Font->Color;
  }
  Font = std::move(font);
}

bool TStyle::ReadFrom(TFile& stream) {
  if (!Font) Font = std::make_unique<TStyleFont>();
  TRecordReader in(stream);
  uint32_t nameLength = 0;
  if (!in.U32(nameLength) || !in.Text(Font->Name, nameLength)) return false;
  if (!in.U8(Font->Flags) || !in.I32(Font->Size) || !in.U32(Font->Color) ||
      !in.I32(Font->NameSum) || !in.U8(Kind))
    return false;
  uint32_t linkLength = 0;
  return in.U32(linkLength) && in.Text(Link, linkLength);
}

bool SameStyle(const TStyle& t, const TStyle& s) {
  if (t.Link != s.Link) return false;
  if (t.Kind == s.Kind && t.Kind != skSpace) return true;
  if (!t.Font || !s.Font) return !t.Font && !s.Font;
  return t.Font->SameFont(*s.Font);
}

// ---- The table ----------------------------------------------------------------

TStyleTable::TStyleTable() {
  for (uint8_t kind : {skNone, skChar, skGif, skNone, skNone})
    Entries.push_back(std::make_unique<TStyle>(kind));
}

int TStyleTable::Find(const TStyle& style) const {
  for (size_t i = 0; i < Entries.size(); ++i)
    if (SameStyle(*Entries[i], style)) return static_cast<int>(i);
  return -1;
}

int TStyleTable::Add(const TStyle& style) {
  Entries.push_back(std::make_unique<TStyle>(style));
  return static_cast<int>(Entries.size()) - 1;
}

int TStyleTable::FindOrAdd(const TStyle& style) {
  const int found = Find(style);
  return found >= 0 ? found : Add(style);
}

void TStyleTable::Reset() { Entries.resize(PresetCount); }

namespace {

// The lowest table position that SameStyle matches, found without a pass
// over the table per record. SameStyle (t, s) holds when the links agree and
// either the kinds agree on a kind other than Space or the fonts agree, so the
// first match is the lower of the first entry with the same link and kind and
// the first entry with the same link and font.
class TStyleIndex {
 public:
  void Add(const TStyle& style, int position) {
    if (style.Kind != skSpace) ByKind.emplace(KindKey(style), position);
    ByFont.emplace(FontKey(style), position);
  }

  int Find(const TStyle& style) const {
    int found = -1;
    if (auto it = ByFont.find(FontKey(style)); it != ByFont.end()) found = it->second;
    if (style.Kind != skSpace) {
      auto it = ByKind.find(KindKey(style));
      if (it != ByKind.end() && (found < 0 || it->second < found)) found = it->second;
    }
    return found;
  }

 private:
  using TKindKey = std::pair<std::string, uint8_t>;
  using TFontKey = std::tuple<std::string, int32_t, uint8_t, int32_t, uint32_t>;

  static TKindKey KindKey(const TStyle& s) { return {s.Link, s.Kind}; }
  static TFontKey FontKey(const TStyle& s) {
    const TStyleFont empty;
    const TStyleFont& f = s.Font ? *s.Font : empty;
    return {s.Link, f.NameSum, f.Flags, f.Size, f.Color};
  }

  std::map<TKindKey, int> ByKind;  // emplace keeps the lowest position
  std::map<TFontKey, int> ByFont;
};

// Style numbers are 16-bit: entries past this many can never be addressed.
constexpr int MaxStyles = 65536;

}  // namespace

void TStyleTable::Load(TFile& stream) {
  TRecordReader in(stream);
  uint32_t count = 0;
  if (!in.U32(count)) return;
  TStyleIndex index;
  for (int i = 0; i < Count(); ++i) index.Add(*Get(i), i);
  // Same outcome as FindOrAdd per record (the returned number is not
  // used). A record cut off by the end of the data ends the section, so a
  // count larger than the data can hold costs nothing.
  TStyle scratch(skNone);
  for (uint32_t i = 0; i < count && Count() < MaxStyles; ++i) {
    if (!scratch.ReadFrom(stream)) break;
    if (index.Find(scratch) >= 0) continue;
    // Keyed by the stored copy: Assign recomputed its name sum.
    const int position = Add(scratch);
    index.Add(*Get(position), position);
  }
}
