#pragma once
// Small helpers shared by the sun and moon series: degrees and radians, the Julian day of a
// wall-time instant, and the remainder with the sign of the dividend.

#include <cmath>

#include "platform/clock.h"

namespace orrinvel::sky {

inline constexpr double kPi = 3.141592653589793;

inline double radians(double degrees) {
    return degrees * kPi / 180.0;
}
inline double degrees(double radians) {
    return radians * 180.0 / kPi;
}

// Seconds since 1970-01-01 UTC of a wall-time instant; the series count from there.
inline double unixSeconds(double wall) {
    return wall + platform::kReferenceDateUnixOffset;
}

// Days from J2000.0 (2000-01-01 12:00 UTC), UTC taken as it is.
inline double daysFromJ2000(double wall) {
    return unixSeconds(wall) / 86400.0 + 2440587.5 - 2451545.0;
}

// x mod m, non-negative: the remainder with the sign of x, plus m when negative.
inline double positiveMod(double x, double m) {
    double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

}  // namespace orrinvel::sky
