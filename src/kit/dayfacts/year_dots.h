#pragma once
// What a year-dots widget draws: one dot per day grouped by month with today marked, and a
// month sheet of the current month, with its labels. Computed once from an instant and a
// calendar (its zone, locale and first weekday); an immutable value. Any thread.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

struct YearDots {
    struct Month {
        std::string name;           // abbreviated: "Jan"
        std::string initial;        // narrow: "J"
        std::int64_t firstDay = 1;  // day of the year of its 1st
        std::int64_t days = 30;

        friend bool operator==(const Month&, const Month&) = default;
    };

    // Month and year texts are in the calendar's locale (the current one when it has none).
    YearDots(double wall, const platform::Calendar& calendar);

    std::string year;
    std::int64_t days = 365;
    std::int64_t today = 1;
    std::vector<Month> months;
    std::string monthName;  // wide: "January"
    std::int64_t monthDays = 30;
    std::int64_t monthToday = 1;
    // Empty cells before the 1st in a week row starting on the calendar's first weekday.
    std::int64_t leadingBlanks = 0;
    // Weekday initials from the calendar's first weekday on.
    std::array<std::string, 7> weekdays;

    std::int64_t daysPassed() const { return today - 1; }
    std::int64_t percentPassed() const { return days > 0 ? (today - 1) * 100 / days : 0; }
    // "Day 45 of 366".
    std::string dayText() const;
    // "12 days left", "1 day left", "Last day of the year".
    std::string daysLeftText() const;

    friend bool operator==(const YearDots&, const YearDots&) = default;
};

std::ostream& operator<<(std::ostream& os, const YearDots& dots);

}  // namespace orrinvel
