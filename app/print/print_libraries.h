// The print scheduler's client library (CUPS) and cairo, loaded by their
// sonames the first time printing needs them, never linked: a reader sent to
// a machine without them still starts, its print dialog offers "PDF file"
// alone when there is no CUPS, and printing says in words that cairo is
// missing when it is. The headers give the functions' types; each table
// holds the functions this program calls, under their own names.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>

#define QL_CUPS_FUNCTIONS(X)                                                                      \
  X(cupsGetDests2)                                                                                \
  X(cupsFreeDests) X(cupsCopyDest) X(cupsCopyDestInfo) X(cupsFreeDestInfo) X(cupsFindDestDefault) \
      X(cupsGetDestMediaDefault) X(cupsCreateDestJob) X(cupsStartDestDocument)                    \
          X(cupsWriteRequestData) X(cupsFinishDestDocument) X(cupsCancelDestJob)                  \
              X(cupsLastErrorString) X(ippGetValueTag) X(ippGetResolution)

#define QL_CAIRO_FUNCTIONS(X)                                                                     \
  X(cairo_pdf_surface_create_for_stream)                                                          \
  X(cairo_pdf_surface_set_metadata) X(cairo_image_surface_create) X(cairo_image_surface_get_data) \
      X(cairo_image_surface_get_stride) X(cairo_surface_status) X(cairo_surface_flush)            \
          X(cairo_surface_mark_dirty) X(cairo_surface_finish) X(cairo_surface_destroy)            \
              X(cairo_status_to_string) X(cairo_create) X(cairo_destroy) X(cairo_status)          \
                  X(cairo_scale) X(cairo_set_source_surface) X(cairo_get_source)                  \
                      X(cairo_pattern_set_filter) X(cairo_rectangle) X(cairo_fill)                \
                          X(cairo_show_page) X(cairo_save) X(cairo_restore) X(cairo_translate)    \
                              X(cairo_surface_create_for_rectangle)

#define QL_LIBRARY_SLOT(name) decltype(&::name) name;

struct TCupsLibrary {
  QL_CUPS_FUNCTIONS(QL_LIBRARY_SLOT)
};
struct TCairoLibrary {
  QL_CAIRO_FUNCTIONS(QL_LIBRARY_SLOT)
};

#undef QL_LIBRARY_SLOT

inline constexpr const char* CupsSoname = "libcups.so.2";
inline constexpr const char* CairoSoname = "libcairo.so.2";

// The loaded library, or null when it is not installed or lacks one of the
// functions. Loaded on the first call, kept for the process.
const TCupsLibrary* CupsLibrary();
const TCairoLibrary* CairoLibrary();

// Tests: load these sonames instead from the next call on (a name that does
// not exist stands for a machine without the library); the defaults are
// CupsSoname and CairoSoname.
void UsePrintLibraries(const char* cups, const char* cairo);
