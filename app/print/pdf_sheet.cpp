// A one-page PDF made with cairo in memory.
#include "app/print/pdf_sheet.h"

#include <cmath>
#include <cstring>

#include "app/print/print_libraries.h"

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
  Cairo().cairo_pdf_surface_set_metadata(cairo_->surface.get(), CAIRO_PDF_METADATA_CREATOR, "Quillet");
  cairo_->context.reset(Cairo().cairo_create(cairo_->surface.get()));
  // From here on one unit is one printer dot.
  Cairo().cairo_scale(cairo_->context.get(), 72.0 / geometry_.DotsPerInchX, 72.0 / geometry_.DotsPerInchY);
}

// An unfinished document is still written out when cairo lets go of it: that
// must happen while the bytes it goes into still exist.
TPdfSheet::~TPdfSheet() { cairo_.reset(); }

bool TPdfSheet::Place(int x, int y, int width, int height, const std::uint32_t* pixels,
                      int pixelsPerRow) {
  if (!cairo_->context || finished_) return false;
  if (width <= 0 || height <= 0) return true;
  if (!pixels || pixelsPerRow < width || width > 32767 || height > 32767) {
    error_ = "the picture is too large for one sheet";
    return false;
  }
  SurfacePtr image(Cairo().cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (Cairo().cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
    error_ = "there is not enough memory for the picture";
    return false;
  }
  // Our pixel words and cairo's RGB24 words have the same layout.
  Cairo().cairo_surface_flush(image.get());
  unsigned char* to = Cairo().cairo_image_surface_get_data(image.get());
  const int stride = Cairo().cairo_image_surface_get_stride(image.get());
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::uint32_t* from = pixels;
  for (int row = 0; row < height; ++row, to += stride, from += pixelsPerRow)
    std::memcpy(to, from, rowBytes);
  Cairo().cairo_surface_mark_dirty(image.get());

  cairo_t* c = cairo_->context.get();
  const double left = geometry_.OriginDotsX() + static_cast<double>(x);
  const double top = geometry_.OriginDotsY() + static_cast<double>(y);
  Cairo().cairo_set_source_surface(c, image.get(), left, top);
  Cairo().cairo_pattern_set_filter(Cairo().cairo_get_source(c), CAIRO_FILTER_NEAREST);
  Cairo().cairo_rectangle(c, left, top, width, height);
  Cairo().cairo_fill(c);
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
