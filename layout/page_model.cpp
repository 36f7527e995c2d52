#include "layout/page_model.h"

#include <algorithm>
#include <climits>
#include <string>
#include <typeinfo>

#include "gfx/text_surface.h"
#include "styles/record_reader.h"

namespace {

bool IsPicture(uint8_t kind) { return kind == skChar || kind == skGif; }

bool IsText(const TViewItem& item, const TBookTables& book) {
  return Kind(item, book) == skSpace || item.Style == PageRefStyle;
}

// The surface with the item's font selected (a no-op for styles that are
// not of kind Space, which keep whatever font is current).
TSurface* SurfaceFor(const TViewItem& item, const TBookTables& book, TSurface* surface) {
  if (surface) surface->SelectStyle(item.Style, book.Styles);
  return surface;
}

std::string OneChar(uint16_t code) { return std::string(1, static_cast<char>(code & 0xFF)); }

}  // namespace

// ---- Measuring -------------------------------------------------------------

int32_t ItemWidth(TViewItem& item, const TBookTables& book, TSurface* surface) {
  if (item.CachedWidth != -1) return item.CachedWidth;
  const uint8_t kind = Kind(item, book);
  if (IsPicture(kind)) {
    const TImageItem* image = ItemImage(item, book);
    return image ? image->Width() : 0;
  }
  int32_t width = 0;
  if (kind == skSpace) {
    if (item.Code == icZeroMark) return 0;
    if (!SurfaceFor(item, book, surface)) return 0;
    width = surface->TextWidth(OneChar(item.Code == icBlankSpace ? icSpace : item.Code));
  } else if (item.Style == PageRefStyle) {
    if (!surface) return 0;
    // Four digit places whatever the page number, so that a line's
    // layout does not depend on where an anchor points.
    width = surface->TextWidth("0000");
  }
  item.CachedWidth = width;
  return width;
}

int32_t ItemHeight(const TViewItem& item, const TBookTables& book, TSurface* surface) {
  if (IsPicture(Kind(item, book))) {
    const TImageItem* image = ItemImage(item, book);
    return image ? image->Height() : 0;
  }
  if (!IsText(item, book)) return 0;
  SurfaceFor(item, book, surface);
  return surface ? surface->TextHeight(OneChar(item.Code)) : 0;
}

int32_t ItemAscent(const TViewItem& item, const TBookTables& book, TSurface* surface) {
  if (IsPicture(Kind(item, book))) {
    const TImageItem* image = ItemImage(item, book);
    return image ? image->Ascent : 0;
  }
  if (!IsText(item, book)) return 0;
  SurfaceFor(item, book, surface);
  return surface ? surface->Ascent() : 0;
}

int32_t ItemOverhang(const TViewItem& item, const TBookTables& book) {
  if (!IsPicture(Kind(item, book))) return 0;
  const TImageItem* image = ItemImage(item, book);
  return image ? image->Overhang : 0;
}

bool IsChar(const TViewItem& item, const TBookTables& book, uint16_t c) {
  return item.Code == c && Kind(item, book) == skSpace;
}

// ---- TLine -----------------------------------------------------------------

TViewItem* TLine::AddItem(std::unique_ptr<TViewItem> item, const TBookTables& book,
                          TSurface* surface) {
  if (!item) return nullptr;
  if (item->Style == ControlStyle && item->Code <= 13) {
    if (item->Code >= 1 && item->Code <= 4)
      Align = static_cast<uint8_t>(item->Code - 1);
    else if (item->Code == 13)
      return nullptr;
  }
  TViewItem* added = item.get();
  Items.push_back(std::move(item));
  Width += ItemWidth(*added, book, surface);
  return added;
}

TViewItem* TLine::AddItem(uint16_t code, uint16_t style, const TBookTables& book,
                          TSurface* surface) {
  return AddItem(std::make_unique<TViewItem>(code, style), book, surface);
}

void TLine::CalcWidth(const TBookTables& book, TSurface* surface) {
  // Summed wide: a damaged page's cached widths must not overflow.
  int64_t sum = 0;
  for (auto& item : Items) sum += ItemWidth(*item, book, surface);
  if ((Align == laRight || Align == laCentre) && !Items.empty() &&
      IsChar(*Items.back(), book, icSpace))
    sum -= ItemWidth(*Items.back(), book, surface);
  Width = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// ---- TPage -----------------------------------------------------------------

namespace {

constexpr int64_t LineHeaderBytes = 29;
constexpr int64_t ItemBytes = 4;

constexpr size_t StoredLines = 512;
constexpr size_t StoredItems = 16384;

// One line record; false when the data ends inside it.
bool ReadLine(TRecordReader& in, TLine& line, TLineStore* store) {
  uint32_t itemCount = 0;
  if (!in.I32(line.Width) || !in.I32(line.Height) || !in.I32(line.Ascent) ||
      !in.I32(line.Descent) || !in.I32(line.LeftIndent) || !in.I32(line.RightIndent) ||
      !in.U8(line.Align) || !in.U32(itemCount))
    return false;
  // The count is checked against the bytes that exist before anything is
  // allocated for it.
  if (int64_t{itemCount} * ItemBytes > in.Remaining()) return false;
  line.Items.reserve(itemCount);
  for (uint32_t i = 0; i < itemCount; ++i) {
    uint16_t code = 0, style = 0;
    if (!in.U16(code) || !in.U16(style)) return false;
    line.Items.push_back(store ? store->Item(code, style)
                               : std::make_unique<TViewItem>(code, style));
  }
  return true;
}

}  // namespace

void TLineStore::Give(TLines& lines) {
  for (auto& line : lines) {
    if (!line || typeid(*line) != typeid(TLine)) continue;
    for (auto& item : line->Items)
      if (Items.size() < StoredItems) Items.push_back(std::move(item));
    line->Items.clear();
    if (Lines.size() < StoredLines) Lines.push_back(std::move(line));
  }
  lines.clear();
}

std::unique_ptr<TLine> TLineStore::Line() {
  if (Lines.empty()) return std::make_unique<TLine>(laJustify);
  std::unique_ptr<TLine> line = std::move(Lines.back());
  Lines.pop_back();
  line->Width = line->Height = line->Ascent = line->Descent = 0;
  line->LeftIndent = line->RightIndent = 0;
  line->Align = laJustify;
  return line;
}

std::unique_ptr<TViewItem> TLineStore::Item(uint16_t code, uint16_t style) {
  if (Items.empty()) return std::make_unique<TViewItem>(code, style);
  std::unique_ptr<TViewItem> item = std::move(Items.back());
  Items.pop_back();
  *item = TViewItem(code, style);
  return item;
}

void TPage::ReadLines(TFile& stream, TLineStore* store) {
  DropLines(store);
  TRecordReader in(stream);
  uint32_t count = 0;
  if (!in.U32(count)) return;
  Lines.reserve(static_cast<size_t>(std::min<int64_t>(count, in.Remaining() / LineHeaderBytes)));
  for (uint32_t i = 0; i < count; ++i) {
    auto line = store ? store->Line() : std::make_unique<TLine>(laJustify);
    if (!ReadLine(in, *line, store)) break;
    Lines.push_back(std::move(line));
  }
}

void TPage::DropLines(TLineStore* store) {
  if (store)
    store->Give(Lines);
  else
    Lines.clear();
}

void TPage::Unload(TLineStore* store) {
  if (Offset == 0 || Unloaded == 1) return;
  Unloaded = 1;
  DropLines(store);
}
