#include "kit/dayfacts/subsolar_point.h"

#include <algorithm>
#include <cmath>

#include "kit/dayfacts/sky_math.h"
#include "kit/dayfacts/solar_calculator.h"

namespace orrinvel {

using sky::degrees;
using sky::positiveMod;
using sky::radians;

SubsolarPoint::SubsolarPoint(double latitude, double longitude, double equationOfTime)
    : latitude(latitude),
      longitude(normalizedLongitude(longitude)),
      equationOfTime(equationOfTime) {}

SubsolarPoint SubsolarPoint::at(double wall) {
    SunCoordinates sun = SolarCalculator::sunCoordinates(wall);
    double utcHour = positiveMod(sky::unixSeconds(wall) / 3600.0, 24.0);
    double e = sun.equationOfTime;
    return {degrees(sun.declination), -15.0 * (utcHour - 12.0 + e / 60.0), e};
}

double SubsolarPoint::normalizedLongitude(double longitude) {
    return positiveMod(longitude + 180.0, 360.0) - 180.0;
}

double SubsolarPoint::elevation(double lat, double lon) const {
    double phi = radians(lat), phiS = radians(latitude);
    double c = std::sin(phi) * std::sin(phiS) +
               std::cos(phi) * std::cos(phiS) * std::cos(radians(lon - longitude));
    return degrees(std::asin(std::clamp(c, -1.0, 1.0)));
}

bool SubsolarPoint::isDaylightAt(double elevation) {
    return elevation > daylightAltitude;
}

double SubsolarPoint::nightShadeAt(double elevation) {
    double s = (daylightAltitude - elevation) / (daylightAltitude - nightAltitude);
    s = std::clamp(s, 0.0, 1.0);
    return s * s * (3 - 2 * s);
}

double SubsolarPoint::twilightGlowAt(double elevation) {
    double b = std::abs(elevation + 3.0) / 4.5;
    return b < 1 ? (1 - b * b) * (1 - b * b) : 0.0;
}

bool SubsolarPoint::isDaylight(double lat, double lon) const {
    return isDaylightAt(elevation(lat, lon));
}

double SubsolarPoint::nightShade(double lat, double lon) const {
    return nightShadeAt(elevation(lat, lon));
}

double SubsolarPoint::twilightGlow(double lat, double lon) const {
    return twilightGlowAt(elevation(lat, lon));
}

std::ostream& operator<<(std::ostream& os, const SubsolarPoint& p) {
    return os << "SubsolarPoint{" << p.latitude << ", " << p.longitude << ", E " << p.equationOfTime
              << "}";
}

}  // namespace orrinvel
