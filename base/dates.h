// Date-time values and their texts.
#pragma once

#include <string>

// Date-time value: days since 30 December 1899 at midnight, the fraction the
// time of day. Values out of a sane range (not finite, beyond year 9999 or
// before year 1) are taken as day 0.
double CurrentDateTime();
// A date-time value for a calendar date and time (tests, tools).
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0);
std::string DateText(double value);      // "MM/DD/YYYY"
std::string TimeText(double value);      // "hh:mm:ss AM" (twelve-hour clock)
std::string DateTimeText(double value);  // DateText + ", " + TimeText
std::string BuildDateText();             // "10/18/2001, 00:42:32 AM"
