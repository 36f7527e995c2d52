// Shared by the loader tests: loading a book from bytes, and a fixture that
// leaves the process-wide tables (styles, pictures, anchors) empty.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/streams.h"
#include "layout/anchors.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "gfx/book_images.h"
#include "styles/styles.h"

inline std::unique_ptr<TFile> MemorySource(const std::vector<uint8_t>& bytes) {
  return std::make_unique<TMemFile>(bytes);
}

inline void LoadBytes(TBook& book, const std::vector<uint8_t>& bytes,
                      const TLoadLimits& limits = TLoadLimits()) {
  LoadBookFrom(book, MemorySource(bytes), {}, limits);
}

// The process-wide tables hold one book at a time; each test starts and ends
// with them empty.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { Empty(); }
  void TearDown() override { Empty(); }
  static void Empty() {
    ResetStyles();
    FreeImages();
    Anchors.clear();
  }
};
