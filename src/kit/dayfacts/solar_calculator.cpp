#include "kit/dayfacts/solar_calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/dayfacts/sky_math.h"

namespace orrinvel {

using sky::degrees;
using sky::positiveMod;
using sky::radians;

namespace {

// cos(90.833°): the zenith of the sun's centre at rise and set.
constexpr double kRiseZenithCosine = -0.01453808050249674;

double julianCenturies(double wall) {
    return sky::daysFromJ2000(wall) / 36525.0;
}

// The argument of the rise and set hour angle's arc cosine; |x| > 1 means the sun stays up
// (x < -1) or down (x > 1) all day.
double hourAngleArgument(double latitude, double declination) {
    double phi = radians(latitude);
    return kRiseZenithCosine / (std::cos(phi) * std::cos(declination)) -
           std::tan(phi) * std::tan(declination);
}

// The sun's hour angle in degrees at an instant and longitude: negative in the morning, 0 at
// solar noon.
double hourAngle(double wall, double equationOfTime, double longitude) {
    double minuteOfDay = positiveMod(sky::unixSeconds(wall) / 60.0, 1440.0);
    double trueSolar = positiveMod(minuteOfDay + equationOfTime + 4.0 * longitude, 1440.0);
    return trueSolar / 4.0 - 180.0;
}

enum class Event { rise, set };

std::optional<double> refine(double estimate, Event event, double latitude, double longitude) {
    double t = estimate;
    for (int pass = 0; pass < 4; ++pass) {
        SunCoordinates sun = SolarCalculator::sunCoordinates(t);
        double x = hourAngleArgument(latitude, sun.declination);
        if (!std::isfinite(x) || std::abs(x) > 1) return std::nullopt;
        double hs = degrees(std::acos(x));
        double h = hourAngle(t, sun.equationOfTime, longitude);
        double delta = event == Event::rise ? h + hs : h - hs;
        if (delta > 180) delta -= 360;
        if (delta < -180) delta += 360;
        t -= delta * 240.0;
        if (std::abs(delta) < 0.002) break;
    }
    return t;
}

double overlap(double from, double to, double start, double end) {
    return std::max(0.0, std::min(to, end) - std::max(from, start));
}

std::string decimal(std::int64_t n) {
    return std::to_string(n);
}

// Rounded half away from zero; a value that is not a number counts as 0 and one beyond a
// whole number of 64 bits is held at a bound, so the texts never convert out of range.
std::int64_t rounded(double x) {
    if (std::isnan(x)) return 0;
    return std::llround(std::clamp(x, -9.0e15, 9.0e15));
}

}  // namespace

double SkyPosition::signedAzimuth(bool fromSouth) const {
    double r = fromSouth ? std::fmod(azimuth - 180.0, 360.0) : std::fmod(azimuth, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}

double SolarDay::daylight() const {
    if (sunUp) return *sunUp;
    switch (kind) {
        case Kind::polarDay:
            return end - start;
        case Kind::polarNight:
            return 0;
        case Kind::normal:
            break;
    }
    if (sunrise && sunset) {
        if (*sunrise < *sunset) return overlap(*sunrise, *sunset, start, end);
        // Set first, risen again later: up at both ends of the day.
        return overlap(start, *sunset, start, end) + overlap(*sunrise, end, start, end);
    }
    if (sunrise) return overlap(*sunrise, end, start, end);
    if (sunset) return overlap(start, *sunset, start, end);
    return 0;
}

std::string_view rawValue(SolarDay::Kind kind) {
    switch (kind) {
        case SolarDay::Kind::normal:
            return "normal";
        case SolarDay::Kind::polarDay:
            return "polarDay";
        case SolarDay::Kind::polarNight:
            return "polarNight";
    }
    return "normal";
}

std::optional<SolarDay::Kind> solarDayKind(std::string_view raw) {
    for (auto kind : {SolarDay::Kind::normal, SolarDay::Kind::polarDay, SolarDay::Kind::polarNight})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

namespace SolarCalculator {

SunCoordinates sunCoordinates(double wall) {
    double T = julianCenturies(wall);
    double l0 = std::fmod(280.46646 + T * (36000.76983 + 0.0003032 * T), 360.0);
    double m = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    double mr = radians(m);
    double c = std::sin(mr) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
               std::sin(2 * mr) * (0.019993 - 0.000101 * T) + std::sin(3 * mr) * 0.000289;
    double omega = 125.04 - 1934.136 * T;
    double lambda = l0 + c - 0.00569 - 0.00478 * std::sin(radians(omega));
    double eps0 =
        23.0 + (26.0 + (21.448 - T * (46.815 + T * (0.00059 - 0.001813 * T))) / 60.0) / 60.0;
    double eps = eps0 + 0.00256 * std::cos(radians(omega));
    double declination = std::asin(std::sin(radians(eps)) * std::sin(radians(lambda)));
    double y = std::pow(std::tan(radians(eps) / 2.0), 2);
    double l0r = radians(l0);
    double bracket = y * std::sin(2 * l0r) - 2 * e * std::sin(mr) +
                     4 * e * y * std::sin(mr) * std::cos(2 * l0r) -
                     0.5 * y * y * std::sin(4 * l0r) - 1.25 * e * e * std::sin(2 * mr);
    return {declination, 4.0 * degrees(bracket)};
}

double refraction(double elevation) {
    double h = elevation;
    if (std::isnan(h) || h > 85) return 0;
    double te = std::tan(radians(h));
    if (h > 5) return (58.1 / te - 0.07 / std::pow(te, 3) + 0.000086 / std::pow(te, 5)) / 3600.0;
    if (h > -0.575) return (1735 + h * (-518.2 + h * (103.4 + h * (-12.79 + h * 0.711)))) / 3600.0;
    return (-20.772 / te) / 3600.0;
}

std::optional<double> sunriseHourAngle(double latitude, double declinationRadians) {
    double x = hourAngleArgument(latitude, declinationRadians);
    if (!std::isfinite(x) || std::abs(x) > 1) return std::nullopt;
    return degrees(std::acos(x));
}

double elevation(double wall, double latitude, double longitude) {
    SunCoordinates sun = sunCoordinates(wall);
    double h = hourAngle(wall, sun.equationOfTime, longitude);
    double phi = radians(latitude);
    double cosZ = std::clamp(std::sin(phi) * std::sin(sun.declination) +
                                 std::cos(phi) * std::cos(sun.declination) * std::cos(radians(h)),
                             -1.0, 1.0);
    return 90.0 - degrees(std::acos(cosZ));
}

double daylightWithin(double start, double end, double solarNoon, double latitude,
                      double longitude) {
    if (!(end > start)) return 0;
    auto above = [&](double t) { return elevation(t, latitude, longitude) > sunriseAltitude; };
    // The day's bounds and the transits inside it (upper at noon, lower 12 hours off).
    double knots[7];
    int count = 0;
    knots[count++] = start;
    for (int k = -2; k <= 2; ++k) {
        double t = solarNoon + k * 43200.0;
        if (t > start && t < end) knots[count++] = t;
    }
    knots[count++] = end;
    std::sort(knots, knots + count);
    double total = 0;
    bool upBefore = above(knots[0]);
    for (int i = 0; i + 1 < count; ++i) {
        double a = knots[i], b = knots[i + 1];
        bool upAfter = above(b);
        if (upBefore && upAfter) {
            total += b - a;
        } else if (upBefore != upAfter) {
            double lo = a, hi = b;  // `lo` on the side of `a`
            while (hi - lo > 1e-3) {
                double mid = lo + (hi - lo) / 2;
                (above(mid) == upBefore ? lo : hi) = mid;
            }
            total += upBefore ? lo - a : b - hi;
        }
        upBefore = upAfter;
    }
    return total;
}

SkyPosition skyPosition(double wall, double latitude, double longitude) {
    SunCoordinates sun = sunCoordinates(wall);
    double h = hourAngle(wall, sun.equationOfTime, longitude);
    double phi = radians(latitude);
    double cosZ = std::clamp(std::sin(phi) * std::sin(sun.declination) +
                                 std::cos(phi) * std::cos(sun.declination) * std::cos(radians(h)),
                             -1.0, 1.0);
    double z = std::acos(cosZ);
    double k = std::sin(z) * std::cos(phi);
    double azimuth;
    if (std::abs(k) > 1e-9) {
        double a = degrees(std::acos(
            std::clamp((std::sin(phi) * cosZ - std::sin(sun.declination)) / k, -1.0, 1.0)));
        azimuth = h > 0 ? std::fmod(a + 180.0, 360.0) : std::fmod(540.0 - a, 360.0);
    } else {
        azimuth = latitude >= 0 ? 180.0 : 0.0;
    }
    double elevation = 90.0 - degrees(z);
    return {elevation + refraction(elevation), azimuth};
}

SolarDay solarDay(double wall, const platform::Calendar& calendar, double latitude,
                  double longitude) {
    return solarDay(DayBounds::of(wall, calendar), latitude, longitude);
}

SolarDay solarDay(DayBounds bounds, double latitude, double longitude) {
    SolarDay day;
    day.start = bounds.start;
    day.end = bounds.end;
    double noon = bounds.start + (bounds.end - bounds.start) / 2.0;
    for (int pass = 0; pass < 3; ++pass) {
        SunCoordinates sun = sunCoordinates(noon);
        noon -= hourAngle(noon, sun.equationOfTime, longitude) * 240.0;
    }
    day.solarNoon = noon;
    double declination = sunCoordinates(noon).declination;
    double x = hourAngleArgument(latitude, declination);
    if (!std::isfinite(x) || std::abs(x) > 1) {
        // The argument tells which side of the horizon the sun stays on; only when it is not
        // a number does the hemisphere against the declination decide.
        bool up = std::isfinite(x) ? x < -1 : latitude * degrees(declination) > 0;
        day.kind = up ? SolarDay::Kind::polarDay : SolarDay::Kind::polarNight;
    } else {
        double h0 = degrees(std::acos(x));
        day.kind = SolarDay::Kind::normal;
        day.sunrise = refine(noon - h0 * 240.0, Event::rise, latitude, longitude);
        day.sunset = refine(noon + h0 * 240.0, Event::set, latitude, longitude);
    }
    day.sunUp = daylightWithin(day.start, day.end, noon, latitude, longitude);
    return day;
}

}  // namespace SolarCalculator

namespace DaylightText {

std::string duration(double seconds) {
    std::int64_t m = rounded(seconds / 60.0);
    if (m >= 60 || m <= -60) {
        std::int64_t h = m / 60;
        std::int64_t r = m - 60 * h;
        return r != 0 ? decimal(h) + "h " + decimal(r) + "m" : decimal(h) + "h";
    }
    return decimal(m) + "m";
}

std::string change(double today, double yesterday) {
    double d = today - yesterday;
    std::int64_t n = rounded(std::abs(d));
    if (n == 0) return "Same as yesterday";
    std::string amount;
    if (n < 60) {
        amount = decimal(n) + "s";
    } else if (n < 3600) {
        std::int64_t q = n / 60, s = n % 60;
        amount = s != 0 ? decimal(q) + "m " + decimal(s) + "s" : decimal(q) + "m";
    } else {
        amount = duration(std::abs(d));
    }
    return amount + (d > 0 ? " longer" : " shorter") + " than yesterday";
}

}  // namespace DaylightText

std::ostream& operator<<(std::ostream& os, const SkyPosition& p) {
    return os << "SkyPosition{altitude " << p.altitude << ", azimuth " << p.azimuth << "}";
}

std::ostream& operator<<(std::ostream& os, const SolarDay& day) {
    auto time = [&](const std::optional<double>& t) -> std::ostream& {
        return t ? (os << std::fixed << *t) : (os << "none");
    };
    os << "SolarDay{" << rawValue(day.kind) << ", start " << std::fixed << day.start << ", end "
       << day.end << ", sunrise ";
    time(day.sunrise) << ", sunset ";
    time(day.sunset) << ", noon " << day.solarNoon << ", sun up ";
    time(day.sunUp) << "}";
    return os;
}

}  // namespace orrinvel
