#include "base/dates.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "base/text.h"

// ---- Date-time values ------------------------------------------------------

namespace {

constexpr int64_t MsPerDay = 86400000;
constexpr int64_t FirstDay = -693593;  // 1 January 0001
constexpr int64_t LastDay = 2958465;   // 31 December 9999

// Days since 1 March 0000 style counting (proleptic Gregorian), shifted so
// that 30 December 1899 is day 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the year before: 1 January 1900 is worked out
  // in year 1899.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Five months from March on hold 153 days, so the integer division gives the days before a
  // month: 0 for March, 155 / 5 = 31 for April, 308 / 5 = 61 for May.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: 1 January 1970
}

struct Civil {
  int64_t Year, Month, Day, MsOfDay;
};

Civil Split(double value) {
  int64_t ms = 0;
  // Checked before the cast, since converting a NaN or a huge double to an integer is undefined; a
  // refused value leaves ms at 0. Rounding keeps a time with no exact binary fraction from
  // slipping to the millisecond before.
  if (std::isfinite(value) && value >= FirstDay && value < LastDay + 1)
    ms = static_cast<int64_t>(std::nearbyint(value * MsPerDay));
  // Before day 0 the whole part still names the day and the fraction, taken
  // as a magnitude, the time of day: -1.25 is 29 December 1899, 06:00.
  int64_t days = ms / MsPerDay;
  Civil c{};
  c.MsOfDay = ms % MsPerDay < 0 ? -(ms % MsPerDay) : ms % MsPerDay;
  int64_t z = days - 25569 + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. Day 1460 is the leap day ending year 3: 1460 /
  // 365 would give 4, but 1459 / 365 gives 3.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  c.Day = doy - (153 * mp + 2) / 5 + 1;
  c.Month = mp < 10 ? mp + 3 : mp - 9;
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
  // Mirrors Split: 06:00 on 29 December 1899 is day -1 with fraction 0.25, stored as -1.25, not
  // -0.75.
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
  if (TwelveHourClock) {
    suffix = hour < 12 ? " AM" : " PM";
    // Hour 0 stays 00 with AM and noon stays 12 with PM; 13 becomes 01.
    if (hour > 12) hour -= 12;
  }
  return Two(hour) + TimeSeparator + Two(minute) + TimeSeparator + Two(second) + suffix;
}

std::string DateTimeText(double value) { return DateText(value) + ", " + TimeText(value); }

std::string BuildDateText() { return "10/18/2001, 00:42:32 AM"; }

// ---- Local time -------------------------------------------------------------

double CurrentDateTime() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  time_t secs = ts.tv_sec;
#ifdef _WIN32
  ::localtime_s(&local, &secs);  // the C runtime's, arguments the other way round
#else
  ::localtime_r(&secs, &local);
#endif
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}
