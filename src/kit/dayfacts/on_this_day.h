#pragma once
// The one item of an earlier year nearest to today's month and day, favourites first, the
// same all day and moving on among ties from day to day; and the "years ago" label. Pure
// functions; the calendar's zone decides where days and years begin. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel::OnThisDay {

struct Candidate {
    std::string id;
    // When the item happened; only its calendar day counts.
    double date = 0;
    bool isFavorite = false;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The month lengths of a leap year: every month and day has one number in 1...366.
inline constexpr std::array<std::int64_t, 12> monthLengths = {31, 29, 31, 30, 31, 30,
                                                              31, 31, 30, 31, 30, 31};
// Distance bands for callers: 0, 3, 10, 31, 92, 183 (the largest distance there is).
const std::vector<std::int64_t>& distanceSteps();

// The day's number in a leap year: 1 January 1, 29 February 60, 31 December 366.
std::int64_t leapYearDay(double wall, const platform::Calendar& calendar);
// Days between two month-days around the year, 0 to 183.
std::int64_t dayDistance(double a, double b, const platform::Calendar& calendar);
// The candidate of a year before `date`'s nearest to its month and day, favourites among the
// nearest preferred, ties ordered by date and id and chosen by the day; none without one.
std::optional<Candidate> pick(const std::vector<Candidate>& candidates, double date,
                              const platform::Calendar& calendar);
// Whole calendar years from the item's year to now's, at least 1.
std::int64_t yearsAgo(double item, double now, const platform::Calendar& calendar);
// "1 year ago", "5 years ago".
std::string yearsAgoText(std::int64_t years);

std::ostream& operator<<(std::ostream& os, const Candidate& c);

}  // namespace orrinvel::OnThisDay
