// The quillet-drive script language: what parses, what is refused, and the
// escaping of the state line.
#include <gtest/gtest.h>

#include "app/drive/script.h"
#include "platform/api.h"

namespace {

// Checks the script parser and the state-text escaping in memory, without starting a program.
// Valid lines go through one helper that hands back the filled command, while refused lines call
// the parser directly because they need its false result and its error text. The helper's check is
// not fatal: a line that fails is reported with the parser's message and the test goes on to the
// others.
TDriveCommand Parse(const std::string& line) {
  TDriveCommand c;
  std::string error;
  EXPECT_TRUE(ParseDriveLine(line, c, error)) << line << ": " << error;
  return c;
}

TEST(DriveScript, ParsesEveryCommand) {
  EXPECT_EQ(Parse("screen 1024 768").Op, TDriveOp::Screen);
  EXPECT_EQ(Parse("screen 1024 768").Y, 768);
  EXPECT_EQ(Parse("key 13").Key, 13);
  EXPECT_EQ(Parse("key Enter").Key, plat::VK_RETURN);
  EXPECT_EQ(Parse("keydown f4").Key, plat::VK_F4);
  // Key names are matched without regard to case, and a letter gives its upper-case code, so v is
  // 86.
  EXPECT_EQ(Parse("keyup v").Key, 'V');
  EXPECT_EQ(Parse("keyup v").Op, TDriveOp::KeyUp);
  TDriveCommand m = Parse("  move -5 300  ");
  EXPECT_EQ(m.Op, TDriveOp::Move);
  EXPECT_EQ(m.X, -5);
  EXPECT_EQ(m.Y, 300);
  EXPECT_EQ(Parse("press 1 2").Button, 0);
  EXPECT_EQ(Parse("press 1 2 right").Button, 1);
  EXPECT_EQ(Parse("release 1 2 left").Op, TDriveOp::Release);
  EXPECT_EQ(Parse("click 3 4").Op, TDriveOp::Click);
  EXPECT_EQ(Parse("dblclick 3 4").Op, TDriveOp::DblClick);
  EXPECT_EQ(Parse("wait 1500").Ms, 1500u);
  EXPECT_EQ(Parse("shot out/a.png").File, "out/a.png");
  EXPECT_EQ(Parse("shot-message m.png").Op, TDriveOp::ShotMessage);
  EXPECT_EQ(Parse("state").Op, TDriveOp::State);
  EXPECT_EQ(Parse("").Op, TDriveOp::Skip);
  EXPECT_EQ(Parse("   # a comment").Op, TDriveOp::Skip);
}

TEST(DriveScript, RefusesWhatIsNotACommand) {
  const char* bad[] = {
      "jump 1 2",         "screen 0 768", "screen 100",
      "screen 20000 10",  "key",          "key 0",
      "key 256",          "key Nokey",    "move 1",
      "move 1 2 3",       "move a b",     "press 1 2 middle",
      "click 1 2 left",   "wait -1",      "wait 1.5",
      "wait 99999999999", "shot",         "shot a b",
      "state now",        "move 1 2x",
  };
  for (const char* line : bad) {
    TDriveCommand c;
    std::string error;
    EXPECT_FALSE(ParseDriveLine(line, c, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(DriveScript, StateTextEscapesQuotesBackslashesAndLineBreaks) {
  EXPECT_EQ(EscapeStateText("THE END"), "THE END");
  EXPECT_EQ(EscapeStateText("a\\b\"c\r\nd"), "a\\\\b\\\"c\\r\\nd");
  EXPECT_EQ(EscapeStateText(""), "");
}

}  // namespace
