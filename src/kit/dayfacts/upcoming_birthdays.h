#pragma once
// Contacts' next birthdays, soonest first, with the days left and the age reached, and the
// short labels and initials a birthday widget shows. Pure functions of their arguments; the
// calendar's zone decides where days begin. Any thread.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

struct BirthdayContact {
    std::string id;
    std::string name;
    // Stored unchanged; out-of-range values only keep the contact out of the list.
    std::int64_t month = 1;
    std::int64_t day = 1;
    // Absent when unknown; a year before 1800 is taken as unknown.
    std::optional<std::int64_t> year;

    BirthdayContact(std::string id, std::string name, std::int64_t month, std::int64_t day,
                    std::optional<std::int64_t> year = std::nullopt);

    friend bool operator==(const BirthdayContact&, const BirthdayContact&) = default;
};

struct UpcomingBirthday {
    BirthdayContact contact;
    // The start of the birthday's day in the calendar's zone.
    double date = 0;
    // Calendar days from the start of today; 0 on the birthday itself.
    std::int64_t days = 0;
    // The age reached; absent without a birth year or below 1.
    std::optional<std::int64_t> turning;

    // "Today", "Tomorrow", "In 12 days".
    std::string daysText() const;
    // "Turns 30".
    std::optional<std::string> turningText() const;

    friend bool operator==(const UpcomingBirthday&, const UpcomingBirthday&) = default;
};

namespace UpcomingBirthdays {

// Each valid contact's next birthday from the start of today (today's stays this year; a
// 29 February birthday falls on 28 February in common years; dates a month does not have,
// such as 31 April, never come), sorted by days, then by name in the current locale's
// order with numbers by value, then by id; at most `limit` entries (none for a negative
// limit).
std::vector<UpcomingBirthday> upcoming(const std::vector<BirthdayContact>& contacts, double now,
                                       const platform::Calendar& calendar, std::int64_t limit);

// Up to two upper-case initials: of the first and the last word that begins with a letter.
std::string initials(std::string_view name);

}  // namespace UpcomingBirthdays

std::ostream& operator<<(std::ostream& os, const UpcomingBirthday& b);

}  // namespace orrinvel
