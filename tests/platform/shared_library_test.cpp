#include <gtest/gtest.h>

#include <cstddef>

#include "platform/shared_library.h"

namespace {

using plat::SharedLibrary;

void Placeholder() {}

TEST(SharedLibrary, OpensALibraryAndBindsItsFunctions) {
  SharedLibrary libc = SharedLibrary::Open("libc.so.6");
  ASSERT_TRUE(libc);
  std::size_t (*length)(const char*) = nullptr;
  ASSERT_TRUE(libc.Bind("strlen", length));
  EXPECT_EQ(length("four"), 4u);
  // A missing function leaves the slot null, not what it held.
  EXPECT_FALSE(libc.Bind("quillet_no_such_function", length));
  EXPECT_EQ(length, nullptr);
  // The process loaded libc already: the second way finds the same one.
  EXPECT_TRUE(SharedLibrary::Open("libc.so.6", SharedLibrary::Mode::AlreadyLoaded));
}

TEST(SharedLibrary, AMissingLibraryIsEmptyAndBindsNothing) {
  for (SharedLibrary::Mode mode : {SharedLibrary::Mode::Load, SharedLibrary::Mode::AlreadyLoaded}) {
    SharedLibrary none = SharedLibrary::Open("libquillet-none.so.9", mode);
    EXPECT_FALSE(none);
    void (*slot)() = &Placeholder;
    EXPECT_FALSE(none.Bind("strlen", slot));
    EXPECT_EQ(slot, nullptr);
    none.Close();  // harmless on an empty library
  }
}

}  // namespace
