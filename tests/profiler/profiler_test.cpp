// The profiler's slots, timer and summary format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "profiler/profiler.h"

namespace fs = std::filesystem;

namespace {

// Checks the profiler through its global slot tables. The fixture clears them and sets a rate of
// 1000 ticks per second, so one tick reads as one millisecond and expected figures can be worked
// out by hand. Tests fill the slots directly or through scoped timers, then compare the summary
// text, the written file or the counters. The real rate is put back after each fixture test.
class Profiler : public ::testing::Test {
 protected:
  void SetUp() override {
    Saved = TickFrequency;
    ResetProfile();
    TickFrequency = 1000;
  }
  void TearDown() override {
    ResetProfile();
    TickFrequency = Saved;
  }
  // Writes the counters directly, so no clock reading enters the expected text; slot is used as an
  // index without a check here.
  static void Fill(int slot, const std::string& name, int64_t ticks, int64_t calls) {
    SetSlotName(slot, name);
    SlotTicks[slot] = ticks;
    SlotCalls[slot] = calls;
  }
  int64_t Saved = 0;
};

const std::string Spaces32(32, ' ');
const std::string Name32 = "abcdefghijklmnopqrstuvwxyz012345";

}  // namespace

TEST(ProfilerSwitch, OffUnlessTheBuildSwitchesItOn) {
#ifdef QUILLET_PROFILER
  EXPECT_TRUE(Enabled);
#else
  EXPECT_FALSE(Enabled);
#endif
  // Runs outside the fixture, so this is the real tick rate and not 1000.
  EXPECT_GT(TickFrequency, 0);
}

TEST_F(Profiler, SummaryFormat) {
  struct Case {
    const char* name;
    void (*fill)();
    std::string expect;
  };
  const std::string head = "DATE\r\n";
  const Case cases[] = {
      {"empty name", [] { Fill(0, "", 500, 2); },
       head + "Total: 500 ticks\t0.5000 s\r\n" + "0:" + Spaces32 +
           "\t500 ticks\t0.500 s.\t\t2 calls\t250.0000 ms/call\t100.0000 %\r\n"},
      {"32-character name", [] { Fill(7, Name32, 1234, 3); },
       head + "Total: 1234 ticks\t1.2340 s\r\n" + "7:" + Name32 +
           "\t1234 ticks\t1.234 s.\t\t3 calls\t411.3333 ms/call\t100.0000 %\r\n"},
      {"longer name is cut", [] { Fill(1, Name32 + "XYZ", 10, 1); },
       head + "Total: 10 ticks\t0.0100 s\r\n" + "1:" + Name32 +
           "\t10 ticks\t0.010 s.\t\t1 calls\t10.0000 ms/call\t100.0000 %\r\n"},
      {"ticks without calls count in the total only",
       [] {
         Fill(2, "load", 300, 1);
         Fill(3, "hidden", 100, 0);
         Fill(29, "paint", 600, 4);
       },
       head + "Total: 1000 ticks\t1.0000 s\r\n" + "2:load" + std::string(28, ' ') +
           "\t300 ticks\t0.300 s.\t\t1 calls\t300.0000 ms/call\t30.0000 %\r\n" + "29:paint" +
           std::string(27, ' ') +
           "\t600 ticks\t0.600 s.\t\t4 calls\t150.0000 ms/call\t60.0000 %\r\n"},
      {"calls without ticks",
       [] {
         Fill(4, "idle", 0, 5);
         Fill(5, "x", 3, 1);
       },
       head + "Total: 3 ticks\t0.0030 s\r\n" + "4:idle" + std::string(28, ' ') +
           "\t0 ticks\t0.000 s.\t\t5 calls\t0.0000 ms/call\t0.0000 %\r\n" + "5:x" +
           std::string(31, ' ') + "\t3 ticks\t0.003 s.\t\t1 calls\t3.0000 ms/call\t100.0000 %\r\n"},
  };
  for (const Case& c : cases) {
    ResetProfile();
    c.fill();
    EXPECT_EQ(ProfileText("DATE"), c.expect) << c.name;
  }
}

TEST_F(Profiler, NothingIsWrittenWithoutTicks) {
  Fill(0, "never", 0, 3);
  EXPECT_EQ(ProfileText("DATE"), "");
  fs::path file = fs::temp_directory_path() / ("quillet-profile-" + std::to_string(::getpid()));
  fs::remove(file);
  EXPECT_FALSE(WriteProfile(file.string(), "DATE"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(Profiler, EachWriteAppendsOneSummary) {
  fs::path file = fs::temp_directory_path() / ("quillet-profile-" + std::to_string(::getpid()));
  fs::remove(file);
  Fill(0, "a", 1000, 1);
  ASSERT_TRUE(WriteProfile(file.string(), "FIRST"));
  ASSERT_TRUE(WriteProfile(file.string(), "SECOND"));
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  fs::remove(file);
  std::string one = ProfileText("");
  // Writing does not clear the slots, so the same figures follow both dates.
  EXPECT_EQ(text, "FIRST" + one + "SECOND" + one);
}

TEST_F(Profiler, ScopedTimerFillsItsSlot) {
  { TProfileTimer t(6); }
  {
    TProfileTimer t(6);
    TProfileTimer outside(30);  // out of range: records nothing, breaks nothing
    TProfileTimer negative(-1);
  }
  EXPECT_EQ(SlotCalls[6], 2);
  EXPECT_GE(SlotTicks[6], 0);
  int64_t a = ProfileTicks(), b = ProfileTicks();
  EXPECT_LE(a, b);
}
