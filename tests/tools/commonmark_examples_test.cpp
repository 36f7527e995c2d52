// Every example of CommonMark's reference text and of GitHub's extensions
// (Debian's cmark and cmark-gfm source packages, fetched by
// scripts/commonmark-spec.sh) compiled as a Markdown file: none crashes or
// hangs, and every refusal is one of a few things a book cannot hold.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tests/tools/tools_helpers.h"
#include "tools/make/markup.h"
#include "tools/make/shape_memo.h"
#include "tools/make/typeset.h"

namespace {

struct TExample {
  int Number = 0;
  int Line = 0;
  std::string Markdown;
};

// The examples of a spec file: between a line of 32 backticks and
// "example" and a line ".", with → standing for a tab.
std::vector<TExample> Examples(const std::string& path) {
  std::ifstream in(path);
  std::vector<TExample> out;
  const std::string fence(32, '`');
  std::string line;
  int number = 0;
  bool inside = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!inside && line.rfind(fence + " example", 0) == 0) {
      inside = true;
      out.push_back({++number, n, ""});
    } else if (inside && line == ".") {
      inside = false;
    } else if (inside) {
      for (size_t at; (at = line.find("\xE2\x86\x92")) != std::string::npos;)
        line.replace(at, 3, "\t");
      out.back().Markdown += line + "\n";
    }
  }
  return out;
}

// What a book cannot hold, by a part of the compiler's message.
struct TReason {
  const char* Name;
  const char* Message;
};
const TReason Reasons[] = {
    {"a picture file that does not exist", ": there is no file "},
    // The tests' pinned fonts (Liberation, DejaVu) lack a few scripts and
    // emoji the examples hold (Malayalam, U+1F344).
    {"a character no installed font has", "which no installed font has"},
    {"a word wider than the column in a heading", "is wider than the column"},
};

class CommonMarkExamplesTest : public tooltest::ScratchTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(CommonMarkExamplesTest, CompileOrAreRefusedForANamedReason) {
  const std::string path = std::string(QUILLET_COMMONMARK_DIR) + "/" + GetParam();
  const std::vector<TExample> examples = Examples(path);
  ASSERT_FALSE(examples.empty()) << path
                                 << " holds no examples (scripts/commonmark-spec.sh fetches it)";
  TShapeMemo shapes(8192, 32);
  TCompileOptions options;
  options.Shapes = &shapes;
  std::map<std::string, int> refused;
  int compiled = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const TExample& e : examples) {
    const std::string file = "example-" + std::to_string(e.Number) + ".md";
    try {
      TypesetBook(ParseSource(e.Markdown, file, Dir), options);
      ++compiled;
    } catch (const TSourceError& error) {
      const std::string what = error.what();
      const TReason* reason = nullptr;
      for (const TReason& r : Reasons)
        if (what.find(r.Message) != std::string::npos) reason = &r;
      EXPECT_NE(reason, nullptr) << GetParam() << " example " << e.Number << " (line " << e.Line
                                 << "): " << what << "\n"
                                 << e.Markdown;
      EXPECT_EQ(what.rfind(file + ":", 0), 0u) << what;  // FILE:LINE
      ++refused[reason ? reason->Name : "(no named reason)"];
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream report;
  report << GetParam() << ": " << examples.size() << " examples, " << compiled << " compile";
  for (const auto& [name, count] : refused) report << ", " << count << " refused: " << name;
  report << " (" << seconds << " s)\n";
  std::cout << report.str();
}

INSTANTIATE_TEST_SUITE_P(Files, CommonMarkExamplesTest,
                         ::testing::Values("commonmark-spec.txt", "gfm-spec.txt",
                                           "gfm-extensions.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.')).replace(name.find('-'), 1, "_");
                         });

}  // namespace
