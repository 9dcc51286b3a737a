#pragma once
// One word a day from a fixed list of 401, the same for every instant of a calendar day:
// consecutive days step 152 places through the list, so any 401 days in a row show every word
// once. Pure functions; the calendar's zone decides where days begin. Any thread.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel::WordOfTheDay {

// The words in list order (alphabetical but for three).
const std::array<std::string_view, 401>& table();
// The step between consecutive days: the first number from 152 up coprime to 401.
std::int64_t step();

// The list index of the day holding `wall`, counted from 1 January 2001 in the calendar.
std::int64_t index(double wall, const platform::Calendar& calendar);
std::string_view word(double wall, const platform::Calendar& calendar);
// The day's word and the words after it in list order (wrapping), at most 401.
std::vector<std::string_view> words(double wall, std::int64_t count,
                                    const platform::Calendar& calendar);

}  // namespace orrinvel::WordOfTheDay
