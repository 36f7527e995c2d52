// Style table: what every page item is (character, picture, marker), which
// font and colour a character uses and where an item links to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFile;

// Style kinds as stored (one byte). Only Space, Char and Gif have an
// appearance; every other value behaves as skNone.
inline constexpr uint8_t skNone = 0;
inline constexpr uint8_t skSpace = 1;  // code is a code page 1252 character drawn with Font
inline constexpr uint8_t skChar = 2;   // code is an image number, copied opaque
inline constexpr uint8_t skBmp = 3;
inline constexpr uint8_t skGif = 4;  // code is an image number, keyed and blended
inline constexpr uint8_t skJpg = 5;
inline constexpr uint8_t skEmf = 6;
inline constexpr uint8_t skJustify = 7;

// The five presets at the head of every table; they survive Reset.
enum : int {
  ControlStyle = 0,  // control codes (alignment) and invisible items
  PictureStyle = 1,  // plain pictures, kind Char
  GlyphStyle = 2,    // text pictures and page-number digits, kind Gif
  MarkerStyle = 3,   // invisible markers
  PageRefStyle = 4,  // code is an anchor index; shows the anchor's page
  PresetCount = 5,
};

// Font flag bits.
enum : uint8_t {
  sfBold = 1,
  sfItalic = 2,
  sfUnderline = 4,
  sfStrikeOut = 8,
};

class TStyleFont {
 public:
  std::string Name;  // face name; letter case matters
  uint8_t Flags = 0;
  int32_t Size = 0;     // points
  uint32_t Color = 0;   // COLORREF layout, 0x00BBGGRR
  int32_t NameSum = 0;  // sum of the unsigned bytes of Name

  const std::string& GetName() const { return Name; }
  void SetName(const std::string& name);  // recomputes NameSum
  // Equal sums, flags, size and colour. The names themselves are not
  // compared: "ab" and "ba" count as the same face.
  bool SameFont(const TStyleFont& other) const;
};

class TStyle {
 public:
  uint8_t Kind = skNone;
  std::unique_ptr<TStyleFont> Font;  // owned, never shared
  std::string Link;                  // empty: not a link

  explicit TStyle(uint8_t kind = skNone);
  TStyle(const TStyle& source);             // CreateCopy
  TStyle& operator=(const TStyle& source);  // Assign
  ~TStyle();

  // Copies Link and Kind; a fresh font named through SetName (so NameSum
  // is recomputed) with Flags, Size and Color copied.
  void Assign(const TStyle& source);
  // Reads one style record; the stored name sum is taken as is. Returns
  // false when the stream ended inside the record (fields then hold
  // whatever could be read).
  bool ReadFrom(TFile& stream);
};

// t is a table entry, s the candidate. Different links: different. Same
// kind other than Space: same. Otherwise SameFont decides.
bool SameStyle(const TStyle& t, const TStyle& s);

// A style table: the five presets, then the styles added or loaded. Every
// book has its own (the book model owns the one it loads); whoever measures
// or draws items is given the table their style numbers index. Style
// numbers outside the table have no style: Get gives nullptr and KindOf
// gives skNone.
class TStyleTable {
 public:
  TStyleTable();  // the five presets
  TStyleTable(const TStyleTable&) = delete;
  TStyleTable& operator=(const TStyleTable&) = delete;

  // Inline: page drawing's lookups (several per item) are not calls.
  TStyle* Get(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Entries.size()) return nullptr;
    return Entries[static_cast<size_t>(index)].get();
  }
  uint8_t KindOf(int index) const {
    const TStyle* style = Get(index);
    return style ? style->Kind : skNone;
  }
  int Count() const { return static_cast<int>(Entries.size()); }
  int Find(const TStyle& style) const;  // lowest SameStyle index or -1
  int Add(const TStyle& style);         // appends a copy, returns its index
  int FindOrAdd(const TStyle& style);
  void Reset();  // back to the five presets

  // Reads a book's styles section: u32 count, then the records, each
  // passed through FindOrAdd. A section that ends before its count stops
  // at the end of the data; a damaged trailing record is not added.
  void Load(TFile& stream);

 private:
  std::vector<std::unique_ptr<TStyle>> Entries;
};
