// The command-line reader every program uses: the GNU option forms, and the
// bad option named in the message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/command_line.h"

namespace {

const std::vector<TOptionSpec> OptionSpecs = {{"output", 'o', true},
                                              {"quiet", 'q', false},
                                              {"page", 0, true},
                                              {"pages", 0, false},
                                              {"reader", 0, true}};

struct TParsed {
  std::string Problem;
  TCommandLine Line;
};

TParsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  TParsed p;
  p.Problem = ParseCommandLine(static_cast<int>(args.size()), argv.data(), OptionSpecs, p.Line);
  return p;
}

struct TForm {
  std::vector<std::string> Args;
  std::string Output;  // the value of --output
  std::vector<std::string> Operands;
  bool Quiet;
};

TEST(CommandLine, EveryOptionFormGivesTheSameLine) {
  const std::vector<TForm> forms = {
      {{"in", "-o", "out"}, "out", {"in"}, false},
      {{"in", "-oout"}, "out", {"in"}, false},
      {{"--output", "out", "in"}, "out", {"in"}, false},
      {{"--output=out", "in"}, "out", {"in"}, false},
      {{"--out=out", "in"}, "out", {"in"}, false},        // an unambiguous abbreviation
      {{"-qo", "out", "in"}, "out", {"in"}, true},        // grouped short options
      {{"in", "--quiet", "-o", "-"}, "-", {"in"}, true},  // - is a value like any other
      {{"-", "-o", "out"}, "out", {"-"}, false},          // and an operand
      {{"-o", "out", "--", "-in", "--quiet"}, "out", {"-in", "--quiet"}, false},
      {{"-o", "first", "in", "-o", "last"}, "last", {"in"}, false},  // the last wins
      {{"--output=", "in"}, "", {"in"}, false},
      {{"--page", "3", "in"}, "", {"in"}, false},  // an exact name beats a longer one
  };
  for (const TForm& f : forms) {
    const TParsed p = Parse(f.Args);
    SCOPED_TRACE(::testing::PrintToString(f.Args));
    EXPECT_EQ(p.Problem, "");
    EXPECT_EQ(p.Line.Value("output"), f.Output);
    EXPECT_EQ(p.Line.Operands, f.Operands);
    EXPECT_EQ(p.Line.Has("quiet"), f.Quiet);
  }
  EXPECT_EQ(Parse({"--page", "3"}).Line.Value("page"), "3");
  EXPECT_FALSE(Parse({"--page", "3"}).Line.Has("pages"));
}

TEST(CommandLine, BadOptionsAreNamed) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"in", "--bogus=3"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"in", "-o"}, "option '-o' needs a value"},
      {{"in", "--output"}, "option '--output' needs a value"},
      {{"in", "--outp"}, "option '--outp' needs a value"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
      {{"--help=me"}, "option '--help' takes no value"},
      {{"--pa"}, "option '--pa' is ambiguous: --page, --pages"},
      {{"-"}, ""},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Parse(args).Problem, problem);
  }
}

TEST(CommandLine, HelpAndVersionAnywhereTheFirstWins) {
  EXPECT_TRUE(Parse({"in", "--help"}).Line.Help);
  EXPECT_TRUE(Parse({"-h"}).Line.Help);
  EXPECT_TRUE(Parse({"--vers"}).Line.Version);
  const TParsed both = Parse({"--version", "--help"});
  EXPECT_TRUE(both.Line.Version);
  EXPECT_FALSE(both.Line.Help);
  EXPECT_FALSE(Parse({"--", "--help"}).Line.Help);
}

}  // namespace
