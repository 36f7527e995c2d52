// The control channel exists only when QUILLET_CONTROL asks for it, as a
// socket of the user's alone, and goes with the reader; it never replaces a
// file that is not a socket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/reader/reader_control.h"

namespace {

TEST(ControlChannel, OnlyWhenAskedAsASocketOfTheUsersThatGoesWithIt) {
  char pattern[] = "/tmp/ql-control-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern, path = dir + "/control";
  unsetenv(ControlVariable);
  EXPECT_EQ(OpenControlChannel(), nullptr);
  setenv(ControlVariable, path.c_str(), 1);
  {
    const auto channel = OpenControlChannel();
    ASSERT_NE(channel, nullptr);
    struct stat s;
    ASSERT_EQ(lstat(path.c_str(), &s), 0);
    EXPECT_TRUE(S_ISSOCK(s.st_mode));
    EXPECT_EQ(s.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  std::ofstream(path) << "keep me\n";
  EXPECT_EQ(OpenControlChannel(), nullptr);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "keep me");
  unsetenv(ControlVariable);
  std::filesystem::remove_all(dir);
}

}  // namespace
