// Portable code reaches the system only through platform/api.h: the headers
// of SDL, FreeType, fontconfig and X11 appear in the platform backends only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(HeaderRule, SystemWindowingAndFontHeadersStayInThePlatformLayer) {
  const fs::path root = QUILLET_SOURCE_DIR;
  const std::regex banned(
      R"(^\s*#\s*include\s*[<"](SDL|SDL2/|ft2build|freetype/|fontconfig/|X11/))");
  std::vector<std::string> offenders;
  for (const char* folder :
       {"app", "book", "dialogs", "gfx", "layout", "winfw", "profiler", "tools", "tests"}) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line))
        if (std::regex_search(line, banned))
          offenders.push_back(fs::relative(entry.path(), root).string() + ": " + line);
    }
  }
  EXPECT_TRUE(offenders.empty()) << [&] {
    std::string all;
    for (const auto& o : offenders) all += o + "\n";
    return all;
  }();
}
