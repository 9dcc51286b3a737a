#include "kit/dayfacts/solar_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::local;
using testing_support::utc;

constexpr double kDegree = 3.141592653589793 / 180.0;

DayBounds localDay(double offsetHours, int y, int m, int d) {
    double start = local(offsetHours, y, m, d);
    return {start, start + 86400};
}

// The seconds within [start, end) that `f` is positive: a scan of the day a minute at a
// time, each change of sign bisected.
template <typename F>
double timePositive(double start, double end, F f) {
    double total = 0, a = start;
    bool upA = f(a) > 0;
    while (a < end) {
        double b = std::min(a + 60, end);
        bool upB = f(b) > 0;
        if (upA && upB) {
            total += b - a;
        } else if (upA != upB) {
            double lo = a, hi = b;
            for (int i = 0; i < 40; ++i) {
                double mid = (lo + hi) / 2;
                ((f(mid) > 0) == upA ? lo : hi) = mid;
            }
            total += upA ? lo - a : b - lo;
        }
        a = b;
        upA = upB;
    }
    return total;
}

TEST(SolarCalculatorTest, SunCoordinatesMatchThePublishedWorkedExamples) {
    SunCoordinates sun = SolarCalculator::sunCoordinates(utc(1992, 10, 13));
    EXPECT_NEAR(sun.declination / kDegree, -7.78507, 1e-4);
    EXPECT_NEAR(sun.equationOfTime, 13 + 42.7 / 60, 0.01);
}

TEST(SolarCalculatorTest, RiseAndSetAgreeWithPublishedTimes) {
    struct Case {
        const char* place;
        double offset, latitude, longitude;
        int y, m, d;
        double rise, set;  // local seconds after midnight
    };
    auto hms = [](int h, int m, int s) { return h * 3600.0 + m * 60 + s; };
    const Case cases[] = {
        {"almanac example", -4, 40.9, -74.3, 1990, 6, 25, hms(5, 26, 0), -1},
        {"London midsummer", 1, 51.507, -0.128, 2024, 6, 21, hms(4, 43, 14), hms(21, 21, 36)},
        {"London midwinter", 0, 51.507, -0.128, 2024, 12, 21, hms(8, 3, 57), hms(15, 53, 39)},
        {"New York", -4, 40.713, -74.006, 2024, 6, 21, hms(5, 25, 9), hms(20, 30, 48)},
        {"Sydney", 11, -33.869, 151.209, 2024, 12, 21, hms(5, 40, 50), hms(20, 5, 39)},
        {"Tokyo", 9, 35.676, 139.65, 2024, 1, 1, hms(6, 50, 57), hms(16, 38, 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        DayBounds day = localDay(c.offset, c.y, c.m, c.d);
        SolarDay sun = SolarCalculator::solarDay(day, c.latitude, c.longitude);
        EXPECT_EQ(sun.kind, SolarDay::Kind::normal);
        ASSERT_TRUE(sun.sunrise && sun.sunset);
        EXPECT_NEAR(*sun.sunrise - day.start, c.rise, 60);
        if (c.set >= 0) {
            EXPECT_NEAR(*sun.sunset - day.start, c.set, 60);
        }
        EXPECT_LT(*sun.sunrise, sun.solarNoon);
        EXPECT_LT(sun.solarNoon, *sun.sunset);
        // The refinement stops within 0.002 degrees of the hour angle: half a second.
        EXPECT_NEAR(sun.daylight(), *sun.sunset - *sun.sunrise, 1.0);
    }
}

TEST(SolarCalculatorTest, PolarDaysAndNightsFollowWhereTheSunStays) {
    struct Case {
        const char* what;
        double offset, latitude, longitude;
        int y, m, d;
        SolarDay::Kind kind;
        double daylight;
    };
    const Case cases[] = {
        {"Longyearbyen midsummer", 2, 78.223, 15.647, 2024, 6, 25, SolarDay::Kind::polarDay, 86400},
        {"Longyearbyen midwinter", 1, 78.223, 15.647, 2024, 12, 25, SolarDay::Kind::polarNight, 0},
        // Two days before the equinox the sun circles just above the horizon at 89.8° N.
        {"near the pole at the equinox", 0, 89.8, 0, 2024, 3, 19, SolarDay::Kind::polarDay, 86400},
        {"Antarctic midsummer", 0, -78, 0, 2024, 12, 21, SolarDay::Kind::polarDay, 86400},
        {"Antarctic midwinter", 0, -78, 0, 2024, 6, 21, SolarDay::Kind::polarNight, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DayBounds day = localDay(c.offset, c.y, c.m, c.d);
        SolarDay sun = SolarCalculator::solarDay(day, c.latitude, c.longitude);
        EXPECT_EQ(sun.kind, c.kind);
        EXPECT_FALSE(sun.sunrise);
        EXPECT_FALSE(sun.sunset);
        EXPECT_GE(sun.solarNoon, day.start);
        EXPECT_LT(sun.solarNoon, day.end);
        EXPECT_EQ(sun.daylight(), c.daylight);
    }
}

TEST(SolarCalculatorTest, TheLastDayOfAPolarDayCountsTheSunUpAllDay) {
    // Longyearbyen, 24 August 2025: the refinement loses the sunrise and the sunset falls
    // after midnight, yet the sun never leaves the sky that day.
    DayBounds day = localDay(2, 2025, 8, 24);
    SolarDay sun = SolarCalculator::solarDay(day, 78.223, 15.647);
    EXPECT_EQ(sun.kind, SolarDay::Kind::normal);
    EXPECT_DOUBLE_EQ(sun.daylight(), 86400);
    for (double t = day.start; t <= day.end; t += 1800)
        EXPECT_GT(SolarCalculator::skyPosition(t, 78.223, 15.647).altitude, -0.833)
            << t - day.start;

    // The next day it is still up at midnight, sets in the small hours and rises again: its
    // daylight is the day less the time between that set and the rise.
    DayBounds nextDay = localDay(2, 2025, 8, 25);
    SolarDay next = SolarCalculator::solarDay(nextDay, 78.223, 15.647);
    ASSERT_TRUE(next.sunrise && next.sunset);
    EXPECT_GT(SolarCalculator::elevation(nextDay.start, 78.223, 15.647), SolarCalculator::sunriseAltitude);
    double integral = timePositive(nextDay.start, nextDay.end, [](double t) {
        return SolarCalculator::elevation(t, 78.223, 15.647) - SolarCalculator::sunriseAltitude;
    });
    EXPECT_NEAR(next.daylight(), integral, 1.0);
    EXPECT_GT(next.daylight(), *next.sunset - *next.sunrise + 600);
}

platform::Calendar calendarIn(const std::string& zone) {
    auto calendar = platform::Calendar::create(zone, "en_US");
    EXPECT_TRUE(calendar) << zone;
    return calendar.value_or(platform::Calendar::utc());
}

TEST(SolarCalculatorTest, TheLocalDayBoundsFollowClockChanges) {
    struct Case {
        const char* what;
        const char* zone;
        double instant;
        double start, length;
        double latitude, longitude;
        SolarDay::Kind kind;
    };
    const Case cases[] = {
        {"spring forward near the north pole", "Europe/Berlin", utc(2024, 3, 31, 12),
         utc(2024, 3, 30, 23), 82800, 89, 13.4, SolarDay::Kind::polarDay},
        {"fall back near the south pole", "Europe/Berlin", utc(2024, 10, 27, 12),
         utc(2024, 10, 26, 22), 90000, -89, 13.4, SolarDay::Kind::polarDay},
        // Havana skips its midnight: the day starts at 01:00 and ends at the next midnight.
        {"skipped midnight", "America/Havana", utc(2024, 3, 10, 17), utc(2024, 3, 10, 5), 82800,
         23.1, -82.4, SolarDay::Kind::normal},
        {"plain day", "Asia/Tokyo", utc(2024, 1, 1, 3), utc(2023, 12, 31, 15), 86400, 35.676,
         139.65, SolarDay::Kind::normal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SolarDay sun =
            SolarCalculator::solarDay(c.instant, calendarIn(c.zone), c.latitude, c.longitude);
        EXPECT_EQ(sun.start, c.start);
        EXPECT_EQ(sun.end - sun.start, c.length);
        EXPECT_EQ(sun.kind, c.kind);
        if (c.kind == SolarDay::Kind::polarDay) {
            EXPECT_EQ(sun.daylight(), c.length);
        } else {
            ASSERT_TRUE(sun.sunrise && sun.sunset);
            EXPECT_GT(*sun.sunrise, sun.start);
            EXPECT_LT(*sun.sunset, sun.end);
        }
    }
    // One instant, two local days.
    double instant = utc(2024, 6, 1, 20);
    SolarDay tokyo = SolarCalculator::solarDay(instant, calendarIn("Asia/Tokyo"), 35.676, 139.65);
    SolarDay angeles =
        SolarCalculator::solarDay(instant, calendarIn("America/Los_Angeles"), 34.05, -118.24);
    EXPECT_EQ(tokyo.start, utc(2024, 6, 1, 15));
    EXPECT_EQ(angeles.start, utc(2024, 6, 1, 7));
}

TEST(SolarCalculatorTest, DaylightIsTheTimeTheSunStandsAboveTheRiseAndSetAltitude) {
    struct Case {
        const char* what;
        const char* zone;
        int y, m, d;
        double latitude, longitude;
        double about;  // the day's daylight, to the nearest few minutes
    };
    const Case cases[] = {
        {"London at midsummer", "Europe/London", 2024, 6, 21, 51.507, -0.128, 16 * 3600 + 38 * 60},
        // The sun grazes the horizon for about an hour; the refinement finds its rise and
        // loses its set, which once counted as up until midnight (11 h 47 min).
        {"89 degrees north after the equinox", "Europe/Berlin", 2025, 9, 27, 89, 13.4, 3600},
        // Up at midnight from the evening before, down for two hours, up again.
        {"Fairbanks at midsummer", "America/Anchorage", 2024, 6, 21, 64.838, -147.716, 78600},
        {"Rothera in January", "Antarctica/Rothera", 2025, 1, 13, -67.569, -68.124, 82900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto calendar = platform::Calendar::create(c.zone, "en_US");
        ASSERT_TRUE(calendar);
        SolarDay sun = SolarCalculator::solarDay(utc(c.y, c.m, c.d, 12), *calendar, c.latitude,
                                                 c.longitude);
        double integral = timePositive(sun.start, sun.end, [&](double t) {
            return SolarCalculator::elevation(t, c.latitude, c.longitude) -
                   SolarCalculator::sunriseAltitude;
        });
        EXPECT_NEAR(sun.daylight(), integral, 1.0);
        EXPECT_NEAR(sun.daylight(), c.about, 600);
    }
}

TEST(SolarCalculatorTest, DaylightCountsOnlyTheTimeUpWithinTheDay) {
    struct Case {
        const char* what;
        SolarDay day;
        double daylight;
    };
    using K = SolarDay::Kind;
    const Case cases[] = {
        {"rise then set", {0, 86400, 21600, 64800, 43200, K::normal}, 43200},
        {"set early, rise late", {0, 86400, 79200, 7200, 43200, K::normal}, 14400},
        {"rise, set after midnight", {0, 86400, 7200, std::nullopt, 43200, K::normal}, 79200},
        {"up from midnight, sets", {0, 86400, std::nullopt, 3600, 43200, K::normal}, 3600},
        {"sunset after the day's end", {0, 86400, 3600, 90000, 43200, K::normal}, 82800},
        {"no event", {0, 86400, std::nullopt, std::nullopt, 43200, K::normal}, 0},
        {"polar day of 23 hours",
         {0, 82800, std::nullopt, std::nullopt, 41400, K::polarDay},
         82800},
        {"polar night", {0, 90000, std::nullopt, std::nullopt, 45000, K::polarNight}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.day.daylight(), c.daylight);
    }
}

TEST(SolarCalculatorTest, RefractionBranchesMeetAndVanishOverhead) {
    EXPECT_DOUBLE_EQ(SolarCalculator::refraction(0), 1735.0 / 3600);
    EXPECT_EQ(SolarCalculator::refraction(85.5), 0);
    EXPECT_EQ(SolarCalculator::refraction(NAN), 0);
    for (double joint : {5.0, -0.575}) {
        SCOPED_TRACE(joint);
        double below = SolarCalculator::refraction(joint),
               above = SolarCalculator::refraction(joint + 1e-6);
        EXPECT_NEAR(above, below, 0.005 * below);
    }
    EXPECT_GT(SolarCalculator::refraction(-0.5), SolarCalculator::refraction(0));
    EXPECT_GT(SolarCalculator::refraction(1), SolarCalculator::refraction(10));
    EXPECT_GT(SolarCalculator::refraction(10), SolarCalculator::refraction(80));
}

TEST(SolarCalculatorTest, SunriseHourAngleExistsOnlyWhenTheSunCrosses) {
    EXPECT_NEAR(*SolarCalculator::sunriseHourAngle(0, 0), 90.833, 1e-3);
    EXPECT_FALSE(SolarCalculator::sunriseHourAngle(80, 23 * kDegree));
    EXPECT_FALSE(SolarCalculator::sunriseHourAngle(80, -23 * kDegree));
    EXPECT_FALSE(SolarCalculator::sunriseHourAngle(90, 0));
}

TEST(SolarCalculatorTest, SkyPositionAtNoonFacesTheEquatorAndAtThePoleSouth) {
    DayBounds day = localDay(1, 2024, 6, 21);
    SolarDay london = SolarCalculator::solarDay(day, 51.507, -0.128);
    SkyPosition noon = SolarCalculator::skyPosition(london.solarNoon, 51.507, -0.128);
    EXPECT_NEAR(noon.altitude, 90 - 51.507 + 23.44, 0.05);
    EXPECT_NEAR(noon.azimuth, 180, 0.5);
    SkyPosition morning = SolarCalculator::skyPosition(london.solarNoon - 5 * 3600, 51.507, -0.128);
    EXPECT_GT(morning.azimuth, 45);
    EXPECT_LT(morning.azimuth, 135);

    SolarDay sydney = SolarCalculator::solarDay(localDay(11, 2024, 12, 21), -33.869, 151.209);
    SkyPosition south = SolarCalculator::skyPosition(sydney.solarNoon, -33.869, 151.209);
    EXPECT_NEAR(south.altitude, 90 - 33.869 + 23.44, 0.05);
    EXPECT_TRUE(south.azimuth < 1 || south.azimuth > 359) << south.azimuth;

    EXPECT_EQ(SolarCalculator::skyPosition(utc(2024, 6, 21, 9), 90, 0).azimuth, 180);
    EXPECT_EQ(SolarCalculator::skyPosition(utc(2024, 6, 21, 9), -90, 0).azimuth, 0);
}

TEST(SolarCalculatorTest, SignedAzimuthFromNorthOrSouth) {
    struct Case {
        double azimuth;
        bool fromSouth;
        double expected;
    };
    const Case cases[] = {
        {180, false, 180}, {180, true, 0},  {0, true, 180},   {0, false, 0},
        {270, false, -90}, {90, true, -90}, {359, true, 179}, {181, false, -179},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.azimuth);
        EXPECT_DOUBLE_EQ((SkyPosition{0, c.azimuth}.signedAzimuth(c.fromSouth)), c.expected);
    }
}

TEST(SolarCalculatorTest, KindRawValues) {
    for (auto kind : {SolarDay::Kind::normal, SolarDay::Kind::polarDay, SolarDay::Kind::polarNight})
        EXPECT_EQ(solarDayKind(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(SolarDay::Kind::polarNight), "polarNight");
    EXPECT_FALSE(solarDayKind("PolarDay"));
    EXPECT_FALSE(solarDayKind(""));
}

TEST(DaylightTextTest, ChangeAgainstYesterday) {
    struct Case {
        double difference;
        std::string text;
    };
    const Case cases[] = {
        {0.4, "Same as yesterday"},           {0.5, "1s longer than yesterday"},
        {-0.5, "1s shorter than yesterday"},  {59.6, "1m longer than yesterday"},
        {90, "1m 30s longer than yesterday"}, {-125, "2m 5s shorter than yesterday"},
        {3599.6, "1h longer than yesterday"}, {3661, "1h 1m longer than yesterday"},
        {-7200, "2h shorter than yesterday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        EXPECT_EQ(DaylightText::change(40000 + c.difference, 40000), c.text);
    }
}

TEST(DaylightTextTest, DurationInHoursAndMinutes) {
    struct Case {
        double seconds;
        std::string text;
    };
    const Case cases[] = {
        {NAN, "0m"},  {0, "0m"},          {29, "0m"},          {30, "1m"},   {-30, "-1m"},
        {3600, "1h"}, {45000, "12h 30m"}, {-5400, "-1h -30m"}, {3570, "1h"}, {86400, "24h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DaylightText::duration(c.seconds), c.text);
    }
}

}  // namespace
}  // namespace orrinvel
