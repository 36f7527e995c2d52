// The parts of a book the compiler collects while it lays the text out: the
// page geometry as the reader will show it, the page background, the
// picture list and the style table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/bookwriter/bookwriter.h"
#include "tools/common/png_read.h"

// Where the reader puts a page: the width of the view that shows it, whether
// it is half of a spread (and which half), and the x of its text column.
// These mirror the book model's derived values (book/book_model.h).
struct TPageGeometry {
  int BookWidth = 680, BookHeight = 450;
  int LeftMargin = 25, TopMargin = 25, RightMargin = 365, BottomMargin = 35;
  int FirstPairPage = 1;

  int ColumnWidth() const { return BookWidth - LeftMargin - RightMargin; }
  bool TwoPage() const { return 2 * ColumnWidth() < BookWidth; }
  bool InSpread(int page) const { return TwoPage() && page >= FirstPairPage; }
  bool RightHalf(int page) const { return InSpread(page) && (page - FirstPairPage) % 2 == 1; }
  int ViewWidth(int page) const { return !TwoPage() || InSpread(page) ? BookWidth : BookWidth / 2; }
  int ColumnX(int page) const {
    return RightHalf(page) ? BookWidth - (ColumnWidth() + LeftMargin) : LeftMargin;
  }
  // A line is drawn while its bottom stays above this.
  int LineLimit() const { return BookHeight - BottomMargin; }
};

// The page background as the reader builds it: the tile repeated from the
// view's top-left corner, and in a spread the right half the mirror image of
// the left half. Without a tile, plain white.
class TPageBackground {
 public:
  TPageBackground(const TPageGeometry& geometry, const TRgbaPicture* tile);
  // Pixels (0x00RRGGBB, top row first) of the w x h rectangle at (x, y) of
  // the view that shows page; outside the view, white.
  std::vector<std::uint32_t> Crop(int page, int x, int y, int w, int h) const;

 private:
  std::uint32_t TileAt(int x, int y) const;
  TPageGeometry Geometry;
  int TileW = 0, TileH = 0;
  std::vector<std::uint32_t> Tile;  // opaque, 0x00RRGGBB
};

// Composites RGBA pixels over an opaque picture of the same size.
std::vector<std::uint32_t> Composite(const TRgbaPicture& over, std::vector<std::uint32_t> under);

// The book's pictures in image-number order. Pictures given a key are
// stored once per key.
class TPictureList {
 public:
  // Adds a picture and returns its image number; with a non-empty key an
  // equal key returns the number given before. Throws std::length_error
  // beyond 65,536 pictures (an item's code holds no more).
  std::uint16_t Add(ImageSpec picture, const std::string& key = std::string());
  // As Add with a key, making the picture only when the key is new.
  // (A template: the callers' lambdas are not wrapped, which would
  // allocate for every box placed.)
  template <class Make>
  std::uint16_t AddLazy(const std::string& key, Make&& make) {
    if (const auto found = ByKey.find(key); found != ByKey.end()) return found->second;
    return Add(make(), key);
  }
  // Reserves an image number now, filled later with Set.
  std::uint16_t Reserve();
  void Set(std::uint16_t number, ImageSpec picture);
  const ImageSpec& At(std::uint16_t number) const { return Pictures[number]; }
  size_t Count() const { return Pictures.size(); }
  std::vector<ImageSpec> Take() { return std::move(Pictures); }

 private:
  std::vector<ImageSpec> Pictures;
  std::unordered_map<std::string, std::uint16_t> ByKey;
};

// The book's style records: the five presets first, then every style the
// compiler asks for, each made distinct (by the reader's own SameStyle rule)
// from every earlier record, so that loading appends each one in turn and
// style numbers stay record positions.
class TStyleList {
 public:
  TStyleList();
  // A character style for spaces and page-reference numbers.
  std::uint16_t TextStyle(const std::string& face, std::int32_t points, std::uint8_t flags,
                          std::uint32_t colourRgb);
  // The character style of spaces between words: the face at a size (the
  // size of the word space, or of the narrower one), carrying the link of
  // the words on both sides. The body style itself for the first
  // TextStyle's face and size without a link.
  std::uint16_t SpaceStyle(const std::string& face, std::int32_t points, std::uint32_t colourRgb,
                           const std::string& link);
  // The style of pictures of a kind (skChar, skGif) that link to `link`.
  std::uint16_t LinkStyle(const std::string& link, std::uint8_t kind);
  const std::vector<StyleSpec>& Records() const { return Specs; }

 private:
  std::uint16_t Add(StyleSpec spec);
  std::vector<StyleSpec> Specs;
  std::map<std::pair<std::string, std::uint8_t>, std::uint16_t> Links;
  std::map<std::pair<std::int32_t, std::string>, std::uint16_t> Spaces;
  std::uint16_t BodyNumber = 0;
  StyleSpec Body;  // the first character style asked for
  bool HaveBody = false;
};
