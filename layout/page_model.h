// The page model: items (code + style number), lines of items with their
// placement fields, pages of lines, the page payload reader and the
// measuring of items against a text surface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/text_surface.h"
#include "layout/book_tables.h"

class TFile;

class TViewItem {
 public:
  int32_t CachedWidth = -1;  // advance once measured; -1: not measured yet
  uint16_t Code = 0;         // character, image number, anchor index or control code
  uint16_t Style = 0;        // style number

  TViewItem() = default;
  TViewItem(uint16_t code, uint16_t style) : Code(code), Style(style) {}

  void SetCode(uint16_t code) {
    Code = code;
    CachedWidth = -1;
  }
  void SetStyle(uint16_t style) {
    Style = style;
    CachedWidth = -1;
  }
};

// Items are held by pointer: the link map keeps their addresses, which must
// not move while a line is being built or drawn.
using TViewItems = std::vector<std::unique_ptr<TViewItem>>;

// Alignment values of TLine::Align.
inline constexpr uint8_t laLeft = 0;
inline constexpr uint8_t laRight = 1;
inline constexpr uint8_t laCentre = 2;
inline constexpr uint8_t laJustify = 3;

class TLine {
 public:
  TViewItems Items;
  int32_t Width = 0;  // sum of item widths; recomputed by CalcWidth
  int32_t Height = 0;
  int32_t Ascent = 0;      // top of the line to the baseline
  int32_t Descent = 0;     // baseline to the bottom of the line
  uint8_t Align = laLeft;  // 0 left, 1 right, 2 centre, 3 justify
  int32_t LeftIndent = 0;
  int32_t RightIndent = 0;

  explicit TLine(uint8_t align = laLeft) : Align(align) {}
  virtual ~TLine() = default;

  // Appends an item built at run time and adds its width (measured as
  // ItemWidth does). A ControlStyle item with code 1-4 first sets Align to
  // 0-3; one with code 13 is not appended (and is destroyed here). Returns
  // the appended item or nullptr.
  TViewItem* AddItem(std::unique_ptr<TViewItem> item, const TBookTables& book, TSurface* surface);
  TViewItem* AddItem(uint16_t code, uint16_t style, const TBookTables& book, TSurface* surface);
  // Width := sum of item widths, less a trailing space (code 32) on a
  // right-aligned or centred line; text measured on surface.
  void CalcWidth(const TBookTables& book, TSurface* surface);
  int32_t OuterWidth() const { return Width + LeftIndent + RightIndent; }
};

using TLines = std::vector<std::unique_ptr<TLine>>;

// Lines and items given back by pages as they are unloaded, handed out
// again to the next pages read: turning through a book then allocates
// neither once a few pages have been read. Keeps at most a few pages' worth.
class TLineStore {
 public:
  // Takes lines and their items (lines of a class derived from TLine are
  // destroyed); lines ends empty.
  void Give(TLines& lines);
  std::unique_ptr<TLine> Line();  // as TLine(laJustify)
  std::unique_ptr<TViewItem> Item(uint16_t code, uint16_t style);

 private:
  std::vector<std::unique_ptr<TLine>> Lines;
  std::vector<std::unique_ptr<TViewItem>> Items;
};

class TPage {
 public:
  TLines Lines;
  uint32_t Offset = 0;   // record position in the book; 0: not backed by book data
  uint8_t Unloaded = 0;  // 1: Lines must be read before use

  TPage() = default;
  virtual ~TPage() = default;

  // Replaces Lines with the page payload at the stream's position:
  // u32 line count, then per line i32 width, height, ascent, descent, left
  // and right indent, u8 alignment, u32 item count and 4-byte items (u16
  // code, u16 style). Payloads shorter than their counts stop at the end of
  // the data: the lines read completely are kept, a line cut off is dropped.
  // With a store, the lines and items come from it, and those replaced
  // go back to it.
  void ReadLines(TFile& stream, TLineStore* store = nullptr);
  // Drops the lines of a page backed by book data (Offset != 0), into the
  // store when given, and marks it Unloaded; a page built in memory keeps
  // its lines.
  void Unload(TLineStore* store = nullptr);
  // Drops the lines, into the store when given.
  void DropLines(TLineStore* store);
};

using TPages = std::vector<std::unique_ptr<TPage>>;

// Codes of kind-Space items that are not characters to draw.
inline constexpr uint16_t icSpace = 32;       // a space; a justified line widens these
inline constexpr uint16_t icBlankSpace = 31;  // as wide as a space, never drawn, never linked
inline constexpr uint16_t icZeroMark = 150;   // width 0, never drawn, never linked

// Measuring. Items are what the book's tables say (layout/book_tables.h);
// text is measured on the text surface given (gfx/text_surface.h); without
// one (nullptr), text measures 0 and nothing is cached. Page drawing passes
// the surface it draws on (layout/page_draw.h). Style numbers outside the
// style table measure as kind None; image numbers outside the pictures as
// an empty picture (0).
// Inline: page drawing asks both several times per item.
inline uint8_t Kind(const TViewItem& item, const TBookTables& book) {
  return book.Styles.KindOf(item.Style);
}
inline const TImageItem* ItemImage(const TViewItem& item, const TBookTables& book) {
  if (item.Code >= book.Images.size())  // nullptr when out of range
    return nullptr;
  return book.Images[item.Code].get();
}
// Cached advance. Pictures are not cached; Space code 150 is 0 and not
// cached; Space code 31 is as wide as a space; a PageRefStyle item is as
// wide as "0000" in the current font.
int32_t ItemWidth(TViewItem& item, const TBookTables& book, TSurface* surface);
int32_t ItemHeight(const TViewItem& item, const TBookTables& book, TSurface* surface);
int32_t ItemAscent(const TViewItem& item, const TBookTables& book, TSurface* surface);
int32_t ItemOverhang(const TViewItem& item, const TBookTables& book);
// Kind Space with this code.
bool IsChar(const TViewItem& item, const TBookTables& book, uint16_t c);
