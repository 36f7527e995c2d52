// Whole files for the command lines: reasons named, no half file written,
// nothing read for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/whole_file.h"

namespace {

class WholeFile : public ::testing::Test {
 protected:
  std::string Dir;
  void SetUp() override {
    char pattern[] = "/tmp/ql-whole-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

TEST_F(WholeFile, ReadingTellsTheReasonAndStopsAtTheLimit) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(ReadWholeFile(Dir + "/none", bytes, error));
  EXPECT_EQ(error, Dir + "/none: No such file or directory");
  EXPECT_FALSE(ReadWholeFile(Dir, bytes, error));
  EXPECT_EQ(error, Dir + ": Is a directory");
  // A device that never ends is refused at the limit, not read for ever.
  EXPECT_FALSE(ReadWholeFile("/dev/zero", bytes, error, 100000));
  EXPECT_EQ(error, "/dev/zero: File too large");
  ASSERT_TRUE(WriteFileAtomically(Dir + "/f", {1, 2, 3}, error)) << error;
  EXPECT_FALSE(ReadWholeFile(Dir + "/f", bytes, error, 2));
  ASSERT_TRUE(ReadWholeFile(Dir + "/f", bytes, error, 3)) << error;
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(WholeFile, WritingNamesTheFileLeavesNoTemporaryAndSetsTheMode) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(Dir + "/no-dir/f", {1}, error));
  EXPECT_EQ(error, Dir + "/no-dir/f: No such file or directory");
  std::filesystem::create_directory(Dir + "/folder");
  EXPECT_FALSE(WriteFileAtomically(Dir + "/folder", {1}, error));
  EXPECT_EQ(error, Dir + "/folder: Is a directory");
  ASSERT_TRUE(WriteFileAtomically(Dir + "/x", {1, 2}, error, 0751)) << error;
  struct stat st {};
  ASSERT_EQ(stat((Dir + "/x").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir))
    names.push_back(e.path().filename());
  EXPECT_EQ(names.size(), 2u);  // folder and x, no temporary file
}

}  // namespace
