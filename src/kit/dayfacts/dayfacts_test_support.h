#pragma once
// Helpers of the day-facts tests: wall-time instants from UTC civil times.

#include <chrono>

#include <gtest/gtest.h>

#include <string>

#include "platform/calendar.h"
#include "platform/clock.h"

namespace orrinvel::testing_support {

// Wall time (seconds since 2001-01-01 UTC) of a UTC civil time.
inline double utc(int y, int m, int d, int hour = 0, int minute = 0, double second = 0) {
    using namespace std::chrono;
    auto days = sys_days(year{y} / m / d).time_since_epoch().count();
    return double(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second -
           platform::kReferenceDateUnixOffset;
}

// A UTC civil time shifted to the zone `offsetHours` ahead of UTC: the wall time of that
// local time.
inline double local(double offsetHours, int y, int m, int d, int hour = 0, int minute = 0,
                    double second = 0) {
    return utc(y, m, d, hour, minute, second) - offsetHours * 3600.0;
}

// A calendar of the tz database, failing the test when the zone is unknown.
inline platform::Calendar calendar(const std::string& zone, const std::string& locale = "en_US",
                                   int firstWeekday = 0) {
    auto made = platform::Calendar::create(zone, locale, firstWeekday);
    EXPECT_TRUE(made) << zone;
    return made.value_or(platform::Calendar::utc());
}

// The instant of a local time in a calendar.
inline double at(const platform::Calendar& cal, int y, int m, int d, int hour = 0, int minute = 0,
                 double second = 0) {
    auto wall = cal.date({y, m, d, hour, minute, second});
    EXPECT_TRUE(wall);
    return wall.value_or(0);
}

}  // namespace orrinvel::testing_support
