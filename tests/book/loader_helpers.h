// Shared by the loader tests: loading a book from bytes, and their fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/loader.h"

inline std::unique_ptr<TFile> MemorySource(const std::vector<uint8_t>& bytes) {
  return std::make_unique<TMemFile>(bytes);
}

inline void LoadBytes(TBook& book, const std::vector<uint8_t>& bytes,
                      const TLoadLimits& limits = TLoadLimits()) {
  LoadBookFrom(book, MemorySource(bytes), {}, limits);
}

// Each book holds its own tables (styles, pictures, anchors), so the tests
// need no set-up of their own.
class LoaderTest : public ::testing::Test {};
