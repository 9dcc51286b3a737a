#pragma once
// Where the sun stands for an instant and a place, and the sunrise, solar noon and sunset of
// a local calendar day, from the NOAA solar series and its refraction approximation.
//
// Instants are wall time (seconds since 2001-01-01 UTC); the series take the Julian day from
// the UTC seconds as they are, with no dynamical-time correction. Angles are degrees, north
// and east positive, unless a name says radians. Everything is a pure function of its inputs
// and may run on any thread.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "kit/dayfacts/day_bounds.h"
#include "platform/calendar.h"

namespace orrinvel {

// A body's place in the local sky.
struct SkyPosition {
    // Degrees above the horizon (negative below), refraction included.
    double altitude = 0;
    // Degrees clockwise from north, 0 <= azimuth < 360.
    double azimuth = 0;

    // The azimuth in (-180, 180], from north or (fromSouth) from south; positive values lie
    // clockwise.
    double signedAzimuth(bool fromSouth) const;

    friend bool operator==(const SkyPosition&, const SkyPosition&) = default;
};

struct SolarDay {
    enum class Kind { normal, polarDay, polarNight };

    // First instant of the local day and first instant of the next one.
    double start = 0;
    double end = 0;
    // Absent on a polar day or night, or when the refinement loses the event.
    std::optional<double> sunrise;
    std::optional<double> sunset;
    double solarNoon = 0;
    Kind kind = Kind::normal;
    // Seconds the sun's centre stood above the rise-and-set altitude within [start, end),
    // followed along its path: set by solarDay for every kind of day; none on a day made
    // from its events alone.
    std::optional<double> sunUp;

    // Seconds of daylight within [start, end): `sunUp` where the path was followed.
    // Otherwise from the events: on a normal day the spans between its rise and its set
    // inside the day (a day that begins with the sun up and sets it, or rises it and ends
    // with it up, counts both ends); the whole day on a polar day; 0 on a polar night.
    double daylight() const;

    friend bool operator==(const SolarDay&, const SolarDay&) = default;
};

std::string_view rawValue(SolarDay::Kind kind);
std::optional<SolarDay::Kind> solarDayKind(std::string_view raw);

struct SunCoordinates {
    double declination = 0;     // radians
    double equationOfTime = 0;  // minutes
};

namespace SolarCalculator {

// The apparent altitude of the sun's centre at sunrise and sunset.
inline constexpr double sunriseAltitude = -0.833;

SunCoordinates sunCoordinates(double wall);
// Refraction in degrees to add to an unrefracted elevation in degrees.
double refraction(double elevation);
// The hour angle of sunrise and sunset in degrees (0 to 180), none when the sun does not
// cross the horizon that day.
std::optional<double> sunriseHourAngle(double latitude, double declinationRadians);
SkyPosition skyPosition(double wall, double latitude, double longitude);
// The sun centre's elevation in degrees without refraction: what the rise-and-set altitude
// is measured against.
double elevation(double wall, double latitude, double longitude);
// Seconds within [start, end) that the sun's elevation is above the rise-and-set altitude,
// given the day's solar noon. Every turn of the sun's path (its transits, 12 hours apart)
// bounds a stretch in which it crosses the horizon at most once; each crossing is found by
// bisection, so a sunset the refinement loses, and a sun still up from the evening before,
// are counted as they are.
double daylightWithin(double start, double end, double solarNoon, double latitude,
                      double longitude);
// The sun's day of the calendar's local day that holds `wall` (the calendar's zone decides
// where days begin). A polar day when the sun stays above the rise-and-set altitude through
// its noon's day, a polar night when it stays below; otherwise sunrise and sunset refined
// from the noon estimate, each absent when the refinement loses it, and either may fall just
// outside the day near the polar circles.
SolarDay solarDay(double wall, const platform::Calendar& calendar, double latitude,
                  double longitude);
// The same within given bounds.
SolarDay solarDay(DayBounds bounds, double latitude, double longitude);

}  // namespace SolarCalculator

namespace DaylightText {

// Hours and minutes, rounded to the minute: "0m", "45m", "2h", "12h 30m", "-1h -30m".
std::string duration(double seconds);
// "Same as yesterday", "1m 30s longer than yesterday", "1h 1m shorter than yesterday".
std::string change(double today, double yesterday);

}  // namespace DaylightText

std::ostream& operator<<(std::ostream& os, const SkyPosition& p);
std::ostream& operator<<(std::ostream& os, const SolarDay& day);

}  // namespace orrinvel
