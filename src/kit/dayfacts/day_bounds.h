#pragma once
// The first instant of a local calendar day and the first instant of the next one, the span
// the sun and moon calculators search for their events. Instants are wall time (seconds since
// 2001-01-01 UTC). Pure values; any thread.

namespace platform {
class Calendar;
}

namespace orrinvel {

struct DayBounds {
    double start = 0;
    double end = 0;

    // The calendar's local day holding `wall`: from its start to the start of the next day,
    // so 23 or 25 hours across a clock change (a skipped midnight starts the day at the
    // change). start + 86400 s where the calendar cannot form the next day.
    static DayBounds of(double wall, const platform::Calendar& calendar);

    friend bool operator==(const DayBounds&, const DayBounds&) = default;
};

}  // namespace orrinvel
