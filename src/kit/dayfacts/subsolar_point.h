#pragma once
// The point on Earth where the sun stands in the zenith at an instant, and from it the sun's
// elevation anywhere with the day, darkness and twilight shading of a world map. Pure values;
// any thread.

#include <ostream>

namespace orrinvel {

struct SubsolarPoint {
    // The sun's altitude at sunrise and sunset, and at the end of astronomical twilight.
    static constexpr double daylightAltitude = -0.833;
    static constexpr double nightAltitude = -18.0;

    // Degrees: the sun's declination.
    double latitude = 0;
    // Degrees east in [-180, 180).
    double longitude = 0;
    // Minutes, as from SolarCalculator::sunCoordinates.
    double equationOfTime = 0;

    SubsolarPoint() = default;
    // The longitude passes through normalizedLongitude; the others are kept.
    SubsolarPoint(double latitude, double longitude, double equationOfTime);

    static SubsolarPoint at(double wall);
    // The same meridian in [-180, 180).
    static double normalizedLongitude(double longitude);

    // The shading of a sun elevation in degrees.
    static bool isDaylightAt(double elevation);
    static double nightShadeAt(double elevation);
    static double twilightGlowAt(double elevation);

    // The sun's elevation at a place in degrees, -90 to 90, without refraction.
    double elevation(double latitude, double longitude) const;
    // Elevation above the sunrise altitude (strictly).
    bool isDaylight(double latitude, double longitude) const;
    // 0 in daylight, 1 below the night altitude, a smoothstep between.
    double nightShade(double latitude, double longitude) const;
    // 1 at -3°, falling smoothly to 0 at -7.5° and +1.5°.
    double twilightGlow(double latitude, double longitude) const;

    friend bool operator==(const SubsolarPoint&, const SubsolarPoint&) = default;
};

std::ostream& operator<<(std::ostream& os, const SubsolarPoint& p);

}  // namespace orrinvel
