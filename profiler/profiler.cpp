// Timing slots and the summary appended to profile.txt.
#include "profiler/profiler.h"

#include <charconv>
#include <chrono>
#include <fstream>

#include "base/dates.h"

using ProfileClock = std::chrono::steady_clock;

int64_t TickFrequency = ProfileClock::period::den / ProfileClock::period::num;
std::string SlotName[ProfileSlotCount];
int64_t SlotTicks[ProfileSlotCount];
int64_t SlotCalls[ProfileSlotCount];

int64_t ProfileTicks() { return ProfileClock::now().time_since_epoch().count(); }

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < ProfileSlotCount; }

// Fixed-point with exactly `decimals` digits, independent of the C locale.
std::string Fixed(double value, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Seconds for a tick count; a frequency that was never set gives 0 rather
// than a division by zero.
double Seconds(int64_t ticks) {
  return TickFrequency > 0 ? static_cast<double>(ticks) / static_cast<double>(TickFrequency) : 0.0;
}

std::string PaddedName(const std::string& name) {
  std::string out = name.substr(0, ProfileNameLength);
  out.resize(ProfileNameLength, ' ');
  return out;
}

std::string SlotLine(int i, int64_t total) {
  double seconds = Seconds(SlotTicks[i]);
  std::string line = std::to_string(i) + ":" + PaddedName(SlotName[i]) + "\t";
  line += std::to_string(SlotTicks[i]) + " ticks\t" + Fixed(seconds, 3) + " s.\t\t";
  line += std::to_string(SlotCalls[i]) + " calls\t";
  line += Fixed(seconds / static_cast<double>(SlotCalls[i]) * 1000.0, 4) + " ms/call\t";
  line += Fixed(static_cast<double>(SlotTicks[i]) / (static_cast<double>(total) / 100.0), 4) + " %";
  return line + "\r\n";
}

// Program end: the summary is written only in builds that switch it on.
struct ProfileShutdown {
  ~ProfileShutdown() {
    if constexpr (Enabled) WriteProfile();
  }
} Shutdown;

}  // namespace

void SetSlotName(int slot, const std::string& name) {
  if (ValidSlot(slot)) SlotName[slot] = name.substr(0, ProfileNameLength);
}

void ResetProfile() {
  for (int i = 0; i < ProfileSlotCount; ++i) {
    SlotName[i].clear();
    SlotTicks[i] = 0;
    SlotCalls[i] = 0;
  }
}

TProfileTimer::TProfileTimer(int slot) : Slot(slot), Start(ProfileTicks()) {}

TProfileTimer::~TProfileTimer() {
  if (!ValidSlot(Slot)) return;
  SlotTicks[Slot] += ProfileTicks() - Start;
  SlotCalls[Slot] += 1;
}

std::string ProfileText(const std::string& dateTime) {
  int64_t total = 0;
  for (int64_t t : SlotTicks) total += t;
  if (total == 0) return {};
  std::string text = dateTime + "\r\n";
  text += "Total: " + std::to_string(total) + " ticks\t" + Fixed(Seconds(total), 4) + " s\r\n";
  for (int i = 0; i < ProfileSlotCount; ++i)
    if (SlotCalls[i] != 0) text += SlotLine(i, total);
  return text;
}

bool WriteProfile(const std::string& fileName, const std::string& dateTime) {
  std::string text = ProfileText(dateTime);
  if (text.empty()) return false;
  // Appending creates a missing file, which is what the summary wants either way.
  std::ofstream out(fileName, std::ios::binary | std::ios::app);
  out << text;
  return static_cast<bool>(out);
}

void WriteProfile() { WriteProfile("profile.txt", DateTimeText(CurrentDateTime())); }
