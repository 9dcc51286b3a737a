#pragma once
// The first instant of a local calendar day and the first instant of the next one, the span
// the sun and moon calculators search for their events. Instants are wall time (seconds since
// 2001-01-01 UTC). Pure values; any thread.

namespace orrinvel {

struct DayBounds {
    double start = 0;
    double end = 0;

    // The UTC day holding `wall`: midnight to midnight, 86400 s.
    static DayBounds utcDay(double wall);

    friend bool operator==(const DayBounds&, const DayBounds&) = default;
};

}  // namespace orrinvel
