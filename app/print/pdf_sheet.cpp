// A one-page PDF made with cairo in memory.
#include "app/print/pdf_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/print/print_libraries.h"
#include "platform/printing.h"

namespace {

// Only called once the sheet has found the library (TPdfSheet's constructor).
const TCairoLibrary& Cairo() { return *CairoLibrary(); }

int ToDots(int hundredthsOfMm, int dpi) {
  return static_cast<int>(std::lround(hundredthsOfMm * static_cast<double>(dpi) / 2540.0));
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (...) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { Cairo().cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { Cairo().cairo_destroy(c); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

}  // namespace

int TSheetGeometry::OriginDotsX() const { return ToDots(Left, DotsPerInchX); }
int TSheetGeometry::OriginDotsY() const { return ToDots(Top, DotsPerInchY); }
int TSheetGeometry::PrintableDotsX() const {
  return std::max(0, ToDots(Width - 2 * Left, DotsPerInchX));
}
int TSheetGeometry::PrintableDotsY() const {
  return std::max(0, ToDots(Length - 2 * Top, DotsPerInchY));
}

struct TPdfSheet::TCairo {
  SurfacePtr surface;
  ContextPtr context;
};

TPdfSheet::TPdfSheet(const TSheetGeometry& geometry)
    : cairo_(std::make_unique<TCairo>()), geometry_(geometry) {
  if (!CairoLibrary()) {
    error_ = std::string("the PDF library cairo (") + CairoSoname + ") is not installed";
    return;
  }
  if (geometry_.DotsPerInchX <= 0 || geometry_.DotsPerInchY <= 0 || geometry_.Width <= 0 ||
      geometry_.Length <= 0) {
    error_ = "the printer's sheet has no size";
    return;
  }
  cairo_->surface.reset(Cairo().cairo_pdf_surface_create_for_stream(
      &AppendBytes, &bytes_, geometry_.WidthPoints(), geometry_.LengthPoints()));
  if (Cairo().cairo_surface_status(cairo_->surface.get()) != CAIRO_STATUS_SUCCESS) {
    error_ = Cairo().cairo_status_to_string(Cairo().cairo_surface_status(cairo_->surface.get()));
    return;
  }
  Cairo().cairo_pdf_surface_set_metadata(cairo_->surface.get(), CAIRO_PDF_METADATA_TITLE,
                                         "Quillet page");
  Cairo().cairo_pdf_surface_set_metadata(cairo_->surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                         "Quillet");
  cairo_->context.reset(Cairo().cairo_create(cairo_->surface.get()));
  // From here on one unit is one printer dot.
  Cairo().cairo_scale(cairo_->context.get(), 72.0 / geometry_.DotsPerInchX,
                      72.0 / geometry_.DotsPerInchY);
}

// An unfinished document is still written out when cairo lets go of it: that
// must happen while the bytes it goes into still exist.
TPdfSheet::~TPdfSheet() { cairo_.reset(); }

namespace {

// A cairo picture holding width x height of our pixels; null (why in error)
// when it cannot be made.
SurfacePtr CopyToImage(int width, int height, const std::uint32_t* topRow, std::ptrdiff_t rowStep,
                       std::string& error) {
  SurfacePtr image(Cairo().cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (Cairo().cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
    error = "there is not enough memory for the picture";
    return nullptr;
  }
  // Our pixel words and cairo's RGB24 words have the same layout.
  Cairo().cairo_surface_flush(image.get());
  unsigned char* to = Cairo().cairo_image_surface_get_data(image.get());
  const int stride = Cairo().cairo_image_surface_get_stride(image.get());
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::uint32_t* from = topRow;
  for (int row = 0; row < height; ++row, to += stride, from += rowStep)
    std::memcpy(to, from, rowBytes);
  Cairo().cairo_surface_mark_dirty(image.get());
  return image;
}

// Picture pixels per embedded piece, about: at most 1 M (never less than a
// row of tiles).
constexpr int PiecePixels = 1 << 20;

}  // namespace

bool TPdfSheet::Place(int x, int y, int width, int height, const std::uint32_t* pixels,
                      int pixelsPerRow) {
  if (pixelsPerRow < width) {
    error_ = "the picture is too large for one sheet";
    return false;
  }
  return PlaceBlocks(x, y, width, height, pixels, pixelsPerRow, 1, 1);
}

bool TPdfSheet::PlaceBlocks(int x, int y, int width, int height, const std::uint32_t* topRow,
                            std::ptrdiff_t rowStep, int fx, int fy) {
  if (!cairo_->context || finished_) return false;
  if (width <= 0 || height <= 0) return true;
  if (!topRow || fx < 1 || fy < 1 || width > 32767 || height > 32767) {
    error_ = "the picture is too large for one sheet";
    return false;
  }
  // The PDF writer does not survive every refused allocation (some of its
  // paths do not look), so the memory it will want while it stores the
  // picture (its copy here, a piece's working copies, its output) is asked
  // for first and given back: when it is refused the sheet fails here,
  // cleanly.
  {
    const std::size_t pictureBytes = static_cast<std::size_t>(width) * height * 4;
    const std::size_t need =
        pictureBytes + 4 * (std::size_t{PiecePixels} * 4) + (std::size_t{16} << 20);
    std::unique_ptr<char[]> probe(new (std::nothrow) char[need]);
    if (!probe) {
      error_ = "there is not enough memory for the picture";
      return false;
    }
  }
  SurfacePtr image = CopyToImage(width, height, topRow, rowStep, error_);
  if (!image) return false;

  // One unit is one printer dot; the picture's pixels become fx x fy units,
  // and the nearest filter has the PDF say that they must not be smoothed,
  // so drawn at the printer's resolution each pixel is a block of dots.
  cairo_t* c = cairo_->context.get();
  // The picture is inset by a small fraction of a dot on every side: a
  // renderer works in single precision, and an edge computed a hair short of
  // its dot would be moved out to the dot before (the picture stretched by
  // one dot); inset, every edge rounds to its own dot, and the centre of
  // each dot still falls in its own block.
  const double inset = 1.0 / 64;
  Cairo().cairo_save(c);
  Cairo().cairo_translate(c, geometry_.OriginDotsX() + static_cast<double>(x) + inset,
                          geometry_.OriginDotsY() + static_cast<double>(y) + inset);
  Cairo().cairo_scale(c, (static_cast<double>(fx) * width - 2 * inset) / width,
                      (static_cast<double>(fy) * height - 2 * inset) / height);
  // Renderers step through an enlarged picture in fixed point (some with 14
  // bits), so their error grows with the distance from where the painted
  // area starts: past about 8192 / f dots a block comes out one dot off.
  // The picture is painted in tiles, each starting afresh, small enough that
  // the error stays below half a dot. It is embedded in pieces of whole rows
  // (each once, however many tiles show it), because the PDF writer turns a
  // picture into a copy of its own while it stores it: a piece's copy is
  // small, a whole page's would be the page again.
  const int tileX = plat::TileSide(fx), tileY = plat::TileSide(fy);
  const int pieceRows = std::max(tileY, static_cast<int>(PiecePixels / width) / tileY * tileY);
  for (int py = 0; py < height; py += pieceRows) {
    const int rows = std::min(pieceRows, height - py);
    SurfacePtr piece(Cairo().cairo_surface_create_for_rectangle(image.get(), 0, py, width, rows));
    Cairo().cairo_set_source_surface(c, piece.get(), 0, py);
    Cairo().cairo_pattern_set_filter(Cairo().cairo_get_source(c), CAIRO_FILTER_NEAREST);
    for (int ty = py; ty < py + rows; ty += tileY)
      for (int tx = 0; tx < width; tx += tileX) {
        Cairo().cairo_rectangle(c, tx, ty, std::min(tileX, width - tx),
                                std::min(tileY, py + rows - ty));
        Cairo().cairo_fill(c);
      }
  }
  Cairo().cairo_restore(c);
  if (Cairo().cairo_status(c) != CAIRO_STATUS_SUCCESS) {
    error_ = Cairo().cairo_status_to_string(Cairo().cairo_status(c));
    return false;
  }
  return true;
}

bool TPdfSheet::Finish(std::vector<unsigned char>& pdf) {
  if (!cairo_->context || finished_) {
    if (error_.empty()) error_ = "the document was already finished";
    return false;
  }
  finished_ = true;
  Cairo().cairo_show_page(cairo_->context.get());
  cairo_->context.reset();
  Cairo().cairo_surface_finish(cairo_->surface.get());
  const cairo_status_t status = Cairo().cairo_surface_status(cairo_->surface.get());
  cairo_->surface.reset();
  if (status != CAIRO_STATUS_SUCCESS) {
    error_ = Cairo().cairo_status_to_string(status);
    return false;
  }
  pdf = std::move(bytes_);
  bytes_.clear();
  return true;
}
