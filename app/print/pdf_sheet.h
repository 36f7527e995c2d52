// One printed sheet as a one-page PDF made in memory: the page of the
// destination's media size, pictures placed on it pixel for pixel at the
// printer's resolution, measured from the top-left corner of the printable
// area. No resampling: a picture pixel is exactly one printer dot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sheet of a destination. Media sizes and margins in hundredths of a
// millimetre, as the print scheduler gives them.
struct TSheetGeometry {
  int DotsPerInchX = 300, DotsPerInchY = 300;
  int Width = 21000, Length = 29700;  // A4
  int Left = 0, Top = 0;              // printable area's top-left
  // The printable area's top-left corner in whole printer dots.
  int OriginDotsX() const;
  int OriginDotsY() const;
  // The printable area in whole dots: the sheet less its margins, the right
  // and bottom ones taken as wide as the left and top.
  int PrintableDotsX() const;
  int PrintableDotsY() const;
  double WidthPoints() const { return Width * 72.0 / 2540.0; }
  double LengthPoints() const { return Length * 72.0 / 2540.0; }
};

class TPdfSheet {
 public:
  explicit TPdfSheet(const TSheetGeometry& geometry);
  ~TPdfSheet();
  TPdfSheet(const TPdfSheet&) = delete;
  TPdfSheet& operator=(const TPdfSheet&) = delete;

  // Places width x height pixels (top row first, 0x00RRGGBB, pixelsPerRow
  // words from one row to the next) with their top-left at (x, y) printer
  // dots from the printable area's corner. False (and Error says why) when
  // the picture cannot be taken.
  bool Place(int x, int y, int width, int height, const std::uint32_t* pixels, int pixelsPerRow);
  // Places a picture as blocks of fx x fy dots per pixel, its top-left at
  // (x, y) dots: the picture is embedded at its own size and drawn enlarged,
  // without interpolation, so no enlarged copy is ever made. The top row is
  // at topRow, the next rowStep words further on (may be negative).
  bool PlaceBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                   std::ptrdiff_t rowStep, int fx, int fy);
  // Ends the page and the document; the PDF's bytes. False when the
  // document could not be made.
  bool Finish(std::vector<unsigned char>& pdf);
  const std::string& Error() const { return error_; }

 private:
  struct TCairo;
  std::unique_ptr<TCairo> cairo_;
  TSheetGeometry geometry_;
  std::vector<unsigned char> bytes_;
  std::string error_;
  bool finished_ = false;
};
