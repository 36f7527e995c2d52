// Memory streams, the base stream rules and the portable utilities. The
// disk file and everything that asks the operating system (file search,
// local time) live in MyClassesOs.cpp.
#include "book/MyClasses.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Position after moving count bytes on, saturated so it never wraps.
int32_t Advance(int32_t pos, int32_t count) {
  // The sum is made in 64 bits: from INT32_MAX - 1, moving on 4 stops at INT32_MAX. Only the upper
  // end is held; the callers here have turned away counts of 0 or less.
  int64_t next = int64_t{pos} + count;
  return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

// How many of count bytes exist at pos in a block of size bytes.
int32_t Available(int32_t pos, int32_t count, int64_t size) {
  // A position outside the block gives 0 rather than a negative count. With size 10 and count 4,
  // position 8 gives 2 and position 10 gives 0.
  if (pos < 0 || pos >= size) return 0;
  return static_cast<int32_t>(std::min<int64_t>(count, size - pos));
}

}  // namespace

// ---- TFile ------------------------------------------------------------------

void TFile::SetSize(int32_t) {
  // The argument is unused: the base only pulls a position beyond the end back to Size(), so a
  // subclass must change its size first and call this afterwards.
  int32_t size = Size();
  if (Position() > size) Seek(size);
}

void TFile::Seek(int32_t) {}

void TFile::Write(const void*, int32_t) {}

// The base has no bytes to give: it raises Short and leaves the buffer untouched, unlike the
// memory streams below, which fill the missing part with zeros.
int32_t TFile::Read(void*, int32_t count) {
  if (count > 0) Short = true;
  return 0;
}

// ---- TMemFile ---------------------------------------------------------------

int32_t TMemFile::Size() {
  return static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX));
}

// A negative size counts as 0. The resize comes first because TFile::SetSize compares the position
// with the new Size().
void TMemFile::SetSize(int32_t n) {
  Data.resize(static_cast<size_t>(std::max(n, 0)));
  TFile::SetSize(n);
}

// Writing beyond the end grows the block, and resize fills the gap with zeros: with 4 bytes held
// and Pos 10, writing 2 bytes gives size 12 with bytes 4 to 9 zero.
void TMemFile::Write(const void* buffer, int32_t count) {
  if (count <= 0 || Pos < 0) return;
  int64_t end = int64_t{Pos} + count;
  if (end > INT32_MAX) return;  // sizes are 32-bit: such a write cannot be held
  if (Data.size() < static_cast<size_t>(end)) Data.resize(static_cast<size_t>(end));
  std::memcpy(Data.data() + Pos, buffer, static_cast<size_t>(count));
  Pos = static_cast<int32_t>(end);
}

// A short read still fills the whole buffer and moves by the full count: with 10 bytes, Pos 8 and
// count 4, the caller gets two bytes and two zeros, Pos becomes 12, Short is set and 2 is
// returned.
int32_t TMemFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t got = Available(Pos, count, static_cast<int64_t>(Data.size()));
  auto* out = static_cast<uint8_t*>(buffer);
  if (got > 0) std::memcpy(out, Data.data() + Pos, static_cast<size_t>(got));
  if (got < count) {
    std::memset(out + got, 0, static_cast<size_t>(count - got));
    Short = true;
  }
  Pos = Advance(Pos, count);
  return got;
}

// ---- TPtrFile ---------------------------------------------------------------

TPtrFile::TPtrFile(const void* block, int32_t length)
    : Block(static_cast<const uint8_t*>(block)),
      Length(length == 0 ? -1 : length),
      Capacity(block ? std::max(length, 0) : 0) {}

// Setting Writable is what lets Write store bytes; the block stays the caller's and is not copied.
TPtrFile::TPtrFile(void* block, int32_t length) : TPtrFile(static_cast<const void*>(block), length) {
  Writable = static_cast<uint8_t*>(block);
}

// The block cannot grow: bytes past Capacity are dropped, yet Pos moves by the full count, as in
// Read.
void TPtrFile::Write(const void* buffer, int32_t count) {
  if (count <= 0 || !Writable) return;
  int32_t fits = Available(Pos, count, Capacity);
  if (fits > 0) std::memcpy(Writable + Pos, buffer, static_cast<size_t>(fits));
  Pos = Advance(Pos, count);
}

int32_t TPtrFile::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  int32_t got = Available(Pos, count, Capacity);
  auto* out = static_cast<uint8_t*>(buffer);
  if (got > 0) std::memcpy(out, Block + Pos, static_cast<size_t>(got));
  if (got < count) {
    std::memset(out + got, 0, static_cast<size_t>(count - got));
    Short = true;
  }
  Pos = Advance(Pos, count);
  return got;
}

// ---- Little-endian reads ---------------------------------------------------

namespace {
// Builds the value from the last byte down, so the bytes 34 12 (hex) give 0x1234 on any processor.
// The array starts as zeros because TFile::Read may leave it untouched; a failed read then gives
// 0, and only Short tells it from a stored 0.
template <size_t N>
uint32_t ReadLittle(TFile& f) {
  uint8_t b[N] = {};
  f.Read(b, N);
  uint32_t v = 0;
  for (size_t i = N; i-- > 0;) v = (v << 8) | b[i];
  return v;
}
}  // namespace

uint8_t ReadU8(TFile& f) { return static_cast<uint8_t>(ReadLittle<1>(f)); }
uint16_t ReadU16(TFile& f) { return static_cast<uint16_t>(ReadLittle<2>(f)); }
uint32_t ReadU32(TFile& f) { return ReadLittle<4>(f); }
int32_t ReadI32(TFile& f) { return static_cast<int32_t>(ReadLittle<4>(f)); }

// ---- Integers and texts ----------------------------------------------------

std::string IntToText(int64_t n) { return std::to_string(n); }

// Accepts one optional sign and then digits only; an empty text or a lone sign fails, and value is
// 0 after any failure.
bool TryTextToInt(const std::string& text, int32_t& value) {
  value = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Stopping here keeps v far from 64-bit overflow however long the text is. The extra 1 lets
    // the digits of -2147483648 through; the range check after the loop turns away +2147483648.
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t TextToInt(const std::string& text) {
  int32_t v = 0;
  return TryTextToInt(text, v) ? v : 0;
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }

// The bounds may come in either order: ClampInt(12, 10, 0) gives 10.
int32_t ClampInt(int32_t value, int32_t a, int32_t b) {
  int32_t low = MinInt(a, b), high = MaxInt(a, b);
  return value < low ? low : value > high ? high : value;
}

std::string PadTwoDigits(std::string text) {
  while (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

// ---- Date-time values ------------------------------------------------------

namespace {

constexpr int64_t MsPerDay = 86400000;
constexpr int64_t FirstDay = -693593;  // 1 January 0001
constexpr int64_t LastDay = 2958465;   // 31 December 9999

// Days since 1 March 0000 style counting (proleptic Gregorian), shifted so
// that 30 December 1899 is day 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since 1 March: 1 April has month index 1, and (153 + 2) / 5 gives 31.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: 1 January 1970
}

struct Civil {
  int64_t Year, Month, Day, MsOfDay;
};

// A value that is not finite or lies outside the supported days leaves ms at 0, which reads as 30
// December 1899, midnight. The test precedes the cast because converting a double too large for
// the integer is undefined.
Civil Split(double value) {
  int64_t ms = 0;
  if (std::isfinite(value) && value >= FirstDay && value < LastDay + 1)
    ms = static_cast<int64_t>(std::nearbyint(value * MsPerDay));
  // Before day 0 the whole part still names the day and the fraction, taken
  // as a magnitude, the time of day: -1.25 is 29 December 1899, 06:00.
  int64_t days = ms / MsPerDay;
  Civil c{};
  // The remainder takes the sign of ms: -1.25 leaves -21600000, whose magnitude is 06:00.
  c.MsOfDay = ms % MsPerDay < 0 ? -(ms % MsPerDay) : ms % MsPerDay;
  // From here on this is DaysFromCivil run backwards: era, year of the era, day of the March-based
  // year, then month and day.
  int64_t z = days - 25569 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  c.Day = doy - (153 * mp + 2) / 5 + 1;
  c.Month = mp < 10 ? mp + 3 : mp - 9;
  // Month indexes 10 and 11 are January and February, which belong to the next calendar year.
  c.Year = yoe + era * 400 + (c.Month <= 2);
  return c;
}

// The module constants of the date texts.
const char* const DateSeparator = "/";
const char* const TimeSeparator = ":";
constexpr bool MonthBeforeDay = true;
constexpr bool TwelveHourClock = true;

std::string Two(int64_t n) { return PadTwoDigits(IntToText(n)); }

}  // namespace

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
  int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  double days = static_cast<double>(DaysFromCivil(year, month, day));
  double fraction = static_cast<double>(ms) / static_cast<double>(MsPerDay);
  // Before day 0 the fraction is subtracted so that Split can read it back: 29 December 1899,
  // 06:00 is -1 - 0.25 = -1.25.
  return days < 0 ? days - fraction : days + fraction;
}

std::string DateText(double value) {
  Civil c = Split(value);
  std::string first = Two(MonthBeforeDay ? c.Month : c.Day);
  std::string second = Two(MonthBeforeDay ? c.Day : c.Month);
  return first + DateSeparator + second + DateSeparator + PadTwoDigits(IntToText(c.Year));
}

std::string TimeText(double value) {
  Civil c = Split(value);
  int64_t hour = c.MsOfDay / 3600000;
  int64_t minute = c.MsOfDay / 60000 % 60;
  int64_t second = c.MsOfDay / 1000 % 60;
  std::string suffix;
  // Only hours above 12 are reduced: 13 gives 01 PM, noon stays 12 PM and midnight stays 00 AM.
  if (TwelveHourClock) {
    suffix = hour < 12 ? " AM" : " PM";
    if (hour > 12) hour -= 12;
  }
  return Two(hour) + TimeSeparator + Two(minute) + TimeSeparator + Two(second) + suffix;
}

std::string DateTimeText(double value) { return DateText(value) + ", " + TimeText(value); }

// A fixed text in the form DateTimeText produces; no clock is read.
std::string BuildDateText() { return "10/18/2001, 00:42:32 AM"; }
