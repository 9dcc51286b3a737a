#pragma once
// Locale-formatted parts of the AI-usage texts: times, weekdays, day and month, and
// compact numbers. The calendar gives the local fields (its zone, from the system's tz
// data); ICU only lays them out in the calendar's locale. Any thread.

#include <cstdint>
#include <string>

#include "platform/calendar.h"

namespace orrinvel::usage_format {

// The time alone in the locale's short style ("3:40 PM").
std::string shortTime(double wall, const platform::Calendar& calendar);
// "Tue", and "Tuesday".
std::string abbreviatedWeekday(double wall, const platform::Calendar& calendar);
std::string fullWeekday(double wall, const platform::Calendar& calendar);
// Day number and abbreviated month in the locale's order ("Dec 14", "14 Dec").
std::string dayAndMonth(double wall, const platform::Calendar& calendar);
// The locale's compact short notation with one to three significant digits ("12.3K").
std::string compactCount(int64_t count, const std::string& locale);

}  // namespace orrinvel::usage_format
