// Timing slots and their summary file.
//
// Thirty slots, each with a name (at most 32 characters), accumulated ticks
// and a call count. A scoped TProfileTimer adds the time of its scope to a
// slot. When the program ends and Enabled is true, WriteProfile appends a
// summary to "profile.txt" in the current directory.
//
// Enabled is a constant: false in the reader, true only when the build
// defines QUILLET_PROFILER (the CMake option of that name). The slots and the
// timer work in every build (tests use them); only the summary at program
// end depends on Enabled. Nothing in the reader fills slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef QUILLET_PROFILER
inline constexpr bool Enabled = true;
#else
inline constexpr bool Enabled = false;
#endif

inline constexpr int ProfileSlotCount = 30;
inline constexpr size_t ProfileNameLength = 32;

// Ticks per second of ProfileTicks (a monotonic clock).
extern int64_t TickFrequency;
extern std::string SlotName[ProfileSlotCount];
extern int64_t SlotTicks[ProfileSlotCount];
extern int64_t SlotCalls[ProfileSlotCount];

// The monotonic tick counter that fills the slots.
int64_t ProfileTicks();

// Names a slot; longer names are cut to 32 characters. Out-of-range slots
// are ignored.
void SetSlotName(int slot, const std::string& name);
// Zeroes every slot (names too).
void ResetProfile();

// Adds the time from construction to destruction to a slot and counts one
// call. An out-of-range slot records nothing.
class TProfileTimer {
 public:
  explicit TProfileTimer(int slot);
  ~TProfileTimer();
  TProfileTimer(const TProfileTimer&) = delete;
  TProfileTimer& operator=(const TProfileTimer&) = delete;

 private:
  int Slot;
  int64_t Start;
};

// The summary text for the current slots, with dateTime as its first line;
// empty when the slots hold no ticks. Lines end with CR LF.
std::string ProfileText(const std::string& dateTime);
// Appends the summary to fileName (created when missing); touches nothing
// when the slots hold no ticks. Returns whether anything was written.
bool WriteProfile(const std::string& fileName, const std::string& dateTime);
// Appends the summary with the current local time to "profile.txt".
void WriteProfile();
