#include "kit/dayfacts/lunar_calculator.h"

#include <cmath>

#include "kit/dayfacts/sky_math.h"

namespace orrinvel {

using sky::degrees;
using sky::kPi;
using sky::radians;

namespace {

constexpr double kCosObliquity = 0.9174792233260962;
constexpr double kSinObliquity = 0.39778370349342274;
constexpr double kEarthRadius = 6378.14;
// 0.5667° of refraction at the horizon, in radians.
constexpr double kHorizonRefraction = 0.009890780871051866;

// Altitude above the rise-and-set horizon, which carries parallax and refraction.
double aboveHorizon(double wall, double latitude, double longitude) {
    MoonCoordinates moon = LunarCalculator::moonCoordinates(wall, latitude, longitude);
    double h0 = 0.7275 * std::asin(kEarthRadius / moon.distance) - kHorizonRefraction;
    return moon.altitude - h0;
}

}  // namespace

namespace LunarCalculator {

MoonCoordinates moonCoordinates(double wall, double latitude, double longitude) {
    double d = sky::daysFromJ2000(wall);
    double l = 218.316 + 13.176396 * d;
    double m = radians(134.963 + 13.064993 * d);
    double f = radians(93.272 + 13.22935 * d);
    double dd = radians(297.85 + 12.190749 * d);
    double ms = radians(357.529 + 0.98560028 * d);

    double lambda =
        radians(l + 6.289 * std::sin(m) + 1.274 * std::sin(2 * dd - m) + 0.658 * std::sin(2 * dd) +
                0.214 * std::sin(2 * m) - 0.186 * std::sin(ms) - 0.114 * std::sin(2 * f));
    double beta = radians(5.128 * std::sin(f) + 0.28 * std::sin(m + f) + 0.277 * std::sin(m - f) +
                          0.173 * std::sin(2 * dd - f));
    double r = 385001 - 20905 * std::cos(m) - 3699 * std::cos(2 * dd - m) - 2956 * std::cos(2 * dd);

    double alpha = std::atan2(std::sin(lambda) * kCosObliquity - std::tan(beta) * kSinObliquity,
                              std::cos(lambda));
    double delta = std::asin(std::sin(beta) * kCosObliquity +
                             std::cos(beta) * kSinObliquity * std::sin(lambda));

    double theta = radians(280.46061837 + 360.98564736629 * d) + radians(longitude);
    double h = theta - alpha;
    double phi = radians(latitude);
    double altitude =
        std::asin(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(h));
    double azimuth =
        std::atan2(std::sin(h), std::cos(h) * std::sin(phi) - std::tan(delta) * std::cos(phi)) +
        kPi;
    if (azimuth < 0) azimuth += 2 * kPi;
    if (azimuth >= 2 * kPi) azimuth -= 2 * kPi;
    return {altitude, azimuth, r};
}

SkyPosition skyPosition(double wall, double latitude, double longitude) {
    MoonCoordinates moon = moonCoordinates(wall, latitude, longitude);
    double parallax = std::asin(kEarthRadius / moon.distance);
    double h1 = moon.altitude - parallax * std::cos(moon.altitude);
    double h2 = h1 > 0 ? h1 : 0;
    double refraction = 0.0002967 / std::tan(h2 + 0.00312536 / (h2 + 0.08901179));
    return {degrees(h1 + refraction), degrees(moon.azimuth)};
}

LunarDay lunarDay(double wall, const platform::Calendar& calendar, double latitude,
                  double longitude) {
    return lunarDay(DayBounds::of(wall, calendar), latitude, longitude);
}

LunarDay lunarDay(DayBounds bounds, double latitude, double longitude) {
    LunarDay day;
    day.start = bounds.start;
    day.end = bounds.end;
    auto f = [&](double t) { return aboveHorizon(t, latitude, longitude); };

    double f0 = f(bounds.start);
    double q = bounds.start, fq = f0, c = bounds.start;
    while (c < bounds.end && (!day.moonrise || !day.moonset)) {
        double n = std::min(c + 600.0, bounds.end);
        double fn = f(n);
        if ((fq < 0) != (fn < 0)) {
            double lo = q, hi = n;
            for (int i = 0; i < 12; ++i) {
                double mid = lo + (hi - lo) / 2;
                if ((f(mid) >= 0) == (fn >= 0))
                    hi = mid;
                else
                    lo = mid;
            }
            double event = lo + (hi - lo) / 2;
            if (fn >= 0) {
                if (!day.moonrise) day.moonrise = event;
            } else if (!day.moonset) {
                day.moonset = event;
            }
        }
        q = c = n;
        fq = fn;
    }
    day.isUpAllDay = !day.moonrise && !day.moonset && f0 >= 0;
    return day;
}

}  // namespace LunarCalculator

std::ostream& operator<<(std::ostream& os, const LunarDay& day) {
    auto time = [&](const std::optional<double>& t) -> std::ostream& {
        return t ? (os << std::fixed << *t) : (os << "none");
    };
    os << "LunarDay{start " << std::fixed << day.start << ", end " << day.end << ", moonrise ";
    time(day.moonrise) << ", moonset ";
    time(day.moonset) << ", upAllDay " << day.isUpAllDay << "}";
    return os;
}

}  // namespace orrinvel
