#pragma once
// Locale texts of calendar fields the platform calendar has computed: month names, the year,
// weekday initials, the am and pm symbols and the locale's preferred hour cycle (ICU data).
// Only the field's value is formatted, in UTC on a proleptic Gregorian calendar, so ICU's own
// zone rules never take part. A locale is an identifier such as "en_US"; empty means the
// current locale. Any thread.

#include <array>
#include <string>

namespace orrinvel::calendar_text {

enum class MonthWidth { abbreviated, narrow, wide };

// The name of a month (1-12) of a year in the locale's stand-alone form where it has one:
// "Jan", "J", "January".
std::string monthName(int year, int month, MonthWidth width, const std::string& locale);
// The year alone, with as many digits as it needs: "2024".
std::string yearText(int year, const std::string& locale);
// The seven narrow stand-alone weekday symbols, Sunday first: S M T W T F S in English.
std::array<std::string, 7> weekdayInitials(const std::string& locale);
std::string amSymbol(const std::string& locale);
std::string pmSymbol(const std::string& locale);
// Whether the locale's preferred hour cycle is 0-23 or 1-24 (not 0-11 or 1-12).
bool uses24HourCycle(const std::string& locale);

}  // namespace orrinvel::calendar_text
