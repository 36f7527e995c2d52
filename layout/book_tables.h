// What a book's items refer to: the style table (an item's Style), the
// pictures (the Code of a picture item) and the anchors (the Code of a
// PageRefStyle item). The book model owns the tables of the book it loaded
// (book/book_model.h); measuring and drawing read the tables they are given,
// so that books open side by side never share them.
#pragma once

#include "gfx/book_images.h"
#include "layout/anchors.h"
#include "styles/styles.h"

struct TBookTables {
  TStyleTable Styles;
  TBookImages Images;
  TAnchors Anchors;

  // Back to the five preset styles, no pictures and no anchors.
  void Clear() {
    Styles.Reset();
    Images.clear();
    Anchors.clear();
  }
};
