#pragma once
// Where the moon stands for an instant and a place, and its first rise and set within a local
// calendar day, from a low-precision lunar theory (mean elements with six longitude, four
// latitude and three distance terms, a fixed obliquity, the mean sidereal time).
//
// Conventions as in solar_calculator.h: wall-time instants, degrees north and east positive.
// Pure functions on values; any thread.

#include <optional>
#include <ostream>

#include "kit/dayfacts/day_bounds.h"
#include "kit/dayfacts/solar_calculator.h"

namespace orrinvel {

struct LunarDay {
    double start = 0;
    double end = 0;
    // The first moonrise and the first moonset in [start, end].
    std::optional<double> moonrise;
    std::optional<double> moonset;
    // Neither event, and the moon at or above its rise-and-set horizon at `start`.
    bool isUpAllDay = false;

    bool isDownAllDay() const { return !moonrise && !moonset && !isUpAllDay; }

    friend bool operator==(const LunarDay&, const LunarDay&) = default;
};

struct MoonCoordinates {
    double altitude = 0;  // radians, geocentric, no refraction
    double azimuth = 0;   // radians clockwise from north, 0 <= azimuth < 2π
    double distance = 0;  // kilometres from the Earth's centre
};

namespace LunarCalculator {

MoonCoordinates moonCoordinates(double wall, double latitude, double longitude);
// For an observer on the surface: parallax and refraction included, degrees.
SkyPosition skyPosition(double wall, double latitude, double longitude);
// The moon's day of the calendar's local day that holds `wall`; the day is scanned in
// ten-minute steps, each change of side of the rise-and-set horizon bisected twelve times.
LunarDay lunarDay(double wall, const platform::Calendar& calendar, double latitude,
                  double longitude);
// The same within given bounds.
LunarDay lunarDay(DayBounds bounds, double latitude, double longitude);

}  // namespace LunarCalculator

std::ostream& operator<<(std::ostream& os, const LunarDay& day);

}  // namespace orrinvel
