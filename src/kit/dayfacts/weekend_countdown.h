#pragma once
// The weekend countdown: whether an instant lies in the working stretch or in a weekend (whole
// calendar days, from one start of day to another in the calendar's zone), the coming phase
// changes, the share of the working stretch gone and the time left to a moment in days, hours
// and minutes. Pure values; any thread.

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <variant>
#include <vector>

#include "platform/calendar.h"

namespace orrinvel {

struct DateInterval {
    double start = 0;
    double end = 0;

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

struct WeekendCountdown {
    // On a working day: since the first working day of this stretch began, and the coming
    // weekend.
    struct Weekdays {
        double since = 0;
        DateInterval next;
        friend bool operator==(const Weekdays&, const Weekdays&) = default;
    };
    // On a weekend day: this run of consecutive weekend days.
    struct Weekend {
        DateInterval interval;
        friend bool operator==(const Weekend&, const Weekend&) = default;
    };
    // Every day is weekend, or none is.
    struct Always {
        friend bool operator==(const Always&, const Always&) = default;
    };
    struct Never {
        friend bool operator==(const Never&, const Never&) = default;
    };
    using Phase = std::variant<Weekdays, Weekend, Always, Never>;

    struct TimeLeft {
        std::int64_t days = 0, hours = 0, minutes = 0;
        friend bool operator==(const TimeLeft&, const TimeLeft&) = default;
    };

    // Weekday numbers (1 = Sunday ... 7 = Saturday) that are weekend; only 1 to 7 are kept.
    std::set<std::int64_t> days;

    explicit WeekendCountdown(const std::set<std::int64_t>& days = defaultDays());
    // Saturday and Sunday.
    static const std::set<std::int64_t>& defaultDays();

    // Decided by the calendar day that holds the instant, not its time of day.
    Phase phase(double wall, const platform::Calendar& calendar) const;
    // The next `count` weekend starts and ends after the instant, alternating.
    std::vector<double> transitions(double wall, std::int64_t count,
                                    const platform::Calendar& calendar) const;
    // 0 to 1 through the working stretch; absent outside one.
    std::optional<double> progress(double wall, const platform::Calendar& calendar) const;
    // Whole days (on the calendar), then hours and minutes of the rest; zeros when `to` is not
    // later than `from`.
    static TimeLeft countdown(double from, double to, const platform::Calendar& calendar);

    friend bool operator==(const WeekendCountdown&, const WeekendCountdown&) = default;
};

std::ostream& operator<<(std::ostream& os, const WeekendCountdown::Phase& phase);
std::ostream& operator<<(std::ostream& os, const WeekendCountdown::TimeLeft& left);

}  // namespace orrinvel
