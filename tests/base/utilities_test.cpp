// The small shared utilities: conversions, clamping, file search, dates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "base/disk_file.h"
#include "base/text.h"
#include "base/dates.h"

namespace fs = std::filesystem;

TEST(Utilities, IntToText) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(75), "75");
  EXPECT_EQ(IntToText(-5), "-5");
  // The smallest value has no positive counterpart in 32 bits, so negating it first and then
  // writing the digits would overflow.
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST(Utilities, TextToIntReadsDecimalsAndGivesZeroForJunk) {
  struct Case {
    const char* text;
    int32_t value;
    bool ok;
  };
  const Case cases[] = {
      {"42", 42, true},
      {"-17", -17, true},
      {"+5", 5, true},
      {"007", 7, true},
      {"2147483647", INT32_MAX, true},
      {"-2147483648", INT32_MIN, true},
      {"2147483648", 0, false},
      {"99999999999999999999", 0, false},
      {"", 0, false},
      {"-", 0, false},
      {"abc", 0, false},
      {"12x", 0, false},
      {" 12", 0, false},
  };
  for (const Case& c : cases) {
    int32_t v = 123;
    EXPECT_EQ(TryTextToInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
  }
}

TEST(Utilities, UpperCaseAsciiTouchesOnlyAtoZ) {
  EXPECT_EQ(UpperCaseAscii("abc XYZ 09 {}"), "ABC XYZ 09 {}");
  // Bytes above 127 stay as they are whatever the code page, since only a to z are changed.
  EXPECT_EQ(UpperCaseAscii("\xe9\xff\x80z"), "\xe9\xff\x80Z");
}

TEST(Utilities, MinMaxClamp) {
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
  // The two bounds may come in either order: 7 held between 5 and 0 gives 5, just as between 0 and
  // 5.
  EXPECT_EQ(ClampInt(7, 5, 0), 5);
  EXPECT_EQ(ClampInt(-1, 0, 9), 0);
  EXPECT_EQ(ClampInt(4, 0, 9), 4);
  EXPECT_EQ(ClampInt(12, 9, 0), 9);
  EXPECT_EQ(ClampInt(INT32_MIN, INT32_MAX, 0), 0);
}

// Text is only filled up to two characters and never cut, so a year of four digits passes through
// whole.
TEST(Utilities, PadTwoDigits) {
  EXPECT_EQ(PadTwoDigits(""), "00");
  EXPECT_EQ(PadTwoDigits("5"), "05");
  EXPECT_EQ(PadTwoDigits("12"), "12");
  EXPECT_EQ(PadTwoDigits("2001"), "2001");
}

// The last part of the path is a pattern in which * and ? stand for other characters, and
// directories count as matches. The whole name has to match, so "books" does not answer for
// "book.bin".
TEST(Utilities, FileExistsMatchesLikeADirectorySearch) {
  fs::path dir = fs::temp_directory_path() / ("quillet-exists-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "books");
  auto at = [&](const char* name) { return (dir / name).string(); };

  EXPECT_FALSE(FileExists(at("book.bin")));  // only a directory "books" is there
  fs::create_directory(dir / "book.bin");
  EXPECT_TRUE(FileExists(at("book.bin")));  // a directory of that name counts
  std::ofstream(dir / "notes.txt") << "x";
  EXPECT_TRUE(FileExists(at("notes.txt")));
  EXPECT_TRUE(FileExists(at("no*.txt")));
  EXPECT_TRUE(FileExists(at("note?.txt")));
  EXPECT_FALSE(FileExists(at("*.doc")));
  std::ofstream(dir / "a[1].txt") << "x";
  EXPECT_TRUE(FileExists(at("a[1]*")));  // brackets are plain characters
  EXPECT_FALSE(FileExists(at("a[2]*")));
  EXPECT_FALSE(FileExists(""));
  fs::remove_all(dir);
}

// The fixed build date must have the same form as a formatted one. Just after midnight the hour
// reads 00 with AM, not 12.
TEST(Dates, BuildDateIsItsOwnDateTimeText) {
  EXPECT_EQ(BuildDateText(), "10/18/2001, 00:42:32 AM");
  EXPECT_EQ(DateTimeText(EncodeDateTime(2001, 10, 18, 0, 42, 32)), BuildDateText());
}

TEST(Dates, Texts) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "12/30/1899, 00:00:00 AM"},
      {EncodeDateTime(2002, 3, 5), "03/05/2002, 00:00:00 AM"},
      {EncodeDateTime(2002, 3, 5, 12, 5, 0), "03/05/2002, 12:05:00 PM"},
      {EncodeDateTime(2002, 3, 5, 13, 5, 0), "03/05/2002, 01:05:00 PM"},
      {EncodeDateTime(2002, 3, 5, 23, 59, 59), "03/05/2002, 11:59:59 PM"},
      {EncodeDateTime(2000, 2, 29, 11, 0, 0), "02/29/2000, 11:00:00 AM"},  // 400-year leap day
      {EncodeDateTime(1900, 3, 1), "03/01/1900, 00:00:00 AM"},  // 1900 has no 29 February
      {EncodeDateTime(9999, 12, 31, 23, 59, 59), "12/31/9999, 11:59:59 PM"},
      {1.0 + 0.5, "12/31/1899, 12:00:00 PM"},
      {-1.25, "12/29/1899, 06:00:00 AM"},   // before day 0: the fraction is the time
      {1.0e12, "12/30/1899, 00:00:00 AM"},  // out of range: day 0
  };
  for (const Case& c : cases) EXPECT_EQ(DateTimeText(c.value), c.text) << c.value;
  EXPECT_EQ(DateText(EncodeDateTime(2002, 3, 5, 18)), "03/05/2002");
  EXPECT_EQ(TimeText(EncodeDateTime(2002, 3, 5, 0, 42, 32)), "00:42:32 AM");
}

TEST(Dates, MillisecondsRoundToNearest) {
  // 999.6 ms before midnight rounds up into the next day.
  double almost = EncodeDateTime(2001, 12, 31, 23, 59, 59, 999) + 0.6 / 86400000.0;
  // 999.6 ms rounds to 1000, and the carry has to run through seconds, minutes, hours, day, month
  // and year.
  EXPECT_EQ(DateTimeText(almost), "01/01/2002, 00:00:00 AM");
  double justAfter = EncodeDateTime(2001, 12, 31, 23, 59, 59, 999) + 0.4 / 86400000.0;
  // 999.4 ms rounds down to 999, so the old year's last second remains.
  EXPECT_EQ(DateTimeText(justAfter), "12/31/2001, 11:59:59 PM");
}

// The wide bounds only show that the clock's value is counted from the same day 0 as encoded
// dates; a count from another start would fall outside them.
TEST(Dates, CurrentDateTimeIsNow) {
  double now = CurrentDateTime();
  EXPECT_GT(now, EncodeDateTime(2020, 1, 1));
  EXPECT_LT(now, EncodeDateTime(2200, 1, 1));
}
