#include "kit/dayfacts/lunar_calculator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/dayfacts/dayfacts_test_support.h"

namespace orrinvel {
namespace {

using testing_support::local;

DayBounds localDay(double offsetHours, int y, int m, int d) {
    double start = local(offsetHours, y, m, d);
    return {start, start + 86400};
}

TEST(LunarCalculatorTest, RiseAndSetAgreeWithPublishedTimes) {
    struct Case {
        const char* place;
        double offset, latitude, longitude;
        int y, m, d;
        int setH, setM, riseH, riseM;  // local times
    };
    const Case cases[] = {
        {"London", 1, 51.507, -0.128, 2024, 6, 21, 3, 24, 21, 44},
        {"New York", -5, 40.713, -74.006, 2024, 12, 21, 11, 28, 23, 13},
        {"Tokyo", 9, 35.676, 139.65, 2024, 9, 20, 7, 39, 18, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        DayBounds day = localDay(c.offset, c.y, c.m, c.d);
        LunarDay moon = LunarCalculator::lunarDay(day, c.latitude, c.longitude);
        ASSERT_TRUE(moon.moonrise && moon.moonset);
        EXPECT_NEAR(*moon.moonset - day.start, c.setH * 3600 + c.setM * 60, 180);
        EXPECT_NEAR(*moon.moonrise - day.start, c.riseH * 3600 + c.riseM * 60, 180);
        EXPECT_FALSE(moon.isUpAllDay);
        EXPECT_FALSE(moon.isDownAllDay());
    }
}

TEST(LunarCalculatorTest, TheCalendarDecidesTheDay) {
    auto london = platform::Calendar::create("Europe/London");
    ASSERT_TRUE(london);
    LunarDay viaCalendar =
        LunarCalculator::lunarDay(testing_support::utc(2024, 6, 21, 15), *london, 51.507, -0.128);
    EXPECT_EQ(viaCalendar, LunarCalculator::lunarDay(localDay(1, 2024, 6, 21), 51.507, -0.128));
    // The spring-forward day lasts 23 hours, and the scan stops at its end.
    LunarDay spring =
        LunarCalculator::lunarDay(testing_support::utc(2024, 3, 31, 12), *london, 51.507, -0.128);
    EXPECT_EQ(spring.end - spring.start, 82800);
    for (auto t : {spring.moonrise, spring.moonset}) {
        if (t) {
            EXPECT_LE(*t, spring.end);
        }
    }
}

TEST(LunarCalculatorTest, HighArcticDaysWithoutCrossings) {
    LunarDay up = LunarCalculator::lunarDay(localDay(1, 2024, 1, 23), 78.223, 15.647);
    EXPECT_TRUE(up.isUpAllDay);
    EXPECT_FALSE(up.isDownAllDay());
    EXPECT_FALSE(up.moonrise || up.moonset);

    LunarDay down = LunarCalculator::lunarDay(localDay(1, 2024, 1, 10), 78.223, 15.647);
    EXPECT_FALSE(down.isUpAllDay);
    EXPECT_TRUE(down.isDownAllDay());
}

TEST(LunarCalculatorTest, SomeDaysOfAMonthHaveOnlyOneEvent) {
    // Over a lunar month at a mid latitude the moon's day is about 50 minutes longer than
    // ours, so at least one day misses a rise and one misses a set; each event found lies
    // inside its day, and the moon is on the reported side of the horizon around it.
    int onlyOne = 0;
    for (int d = 1; d <= 30; ++d) {
        DayBounds day = localDay(0, 2024, 3, d);
        LunarDay moon = LunarCalculator::lunarDay(day, 51.507, -0.128);
        SCOPED_TRACE(d);
        if (bool(moon.moonrise) != bool(moon.moonset)) {
            ++onlyOne;
            EXPECT_FALSE(moon.isUpAllDay);
            EXPECT_FALSE(moon.isDownAllDay());
        }
        for (auto [event, rising] : {std::pair{moon.moonrise, true}, {moon.moonset, false}}) {
            if (!event) continue;
            EXPECT_GE(*event, day.start);
            EXPECT_LE(*event, day.end);
            double before = LunarCalculator::skyPosition(*event - 600, 51.507, -0.128).altitude;
            double after = LunarCalculator::skyPosition(*event + 600, 51.507, -0.128).altitude;
            EXPECT_EQ(after > before, rising);
        }
    }
    EXPECT_GE(onlyOne, 1);
}

TEST(LunarCalculatorTest, AnEventInTheShortLastStepIsFound) {
    // A day cut so that its end falls five minutes after the London moonrise of 21 June 2024:
    // the scan's last step is shorter than ten minutes and must still see the crossing.
    DayBounds full = localDay(1, 2024, 6, 21);
    double rise = *LunarCalculator::lunarDay(full, 51.507, -0.128).moonrise;
    double start = full.start + std::floor((rise - full.start) / 600) * 600 - 3000;
    DayBounds cut{start, rise + 300};
    LunarDay moon = LunarCalculator::lunarDay(cut, 51.507, -0.128);
    ASSERT_TRUE(moon.moonrise);
    EXPECT_NEAR(*moon.moonrise, rise, 1);
}

TEST(LunarCalculatorTest, CoordinatesStayInRangeAndSkyPositionAddsTheHorizonTerms) {
    for (int h = 0; h < 48; ++h) {
        double t = local(0, 2024, 5, 1, h);
        MoonCoordinates moon = LunarCalculator::moonCoordinates(t, 40, -74);
        ASSERT_GE(moon.azimuth, 0);
        ASSERT_LT(moon.azimuth, 2 * 3.141592653589793);
        ASSERT_GT(moon.distance, 356000);
        ASSERT_LT(moon.distance, 407000);
        SkyPosition sky = LunarCalculator::skyPosition(t, 40, -74);
        EXPECT_NEAR(sky.azimuth, moon.azimuth * 180 / 3.141592653589793, 1e-9);
        double geocentric = moon.altitude * 180 / 3.141592653589793;
        double parallax = std::asin(6378.14 / moon.distance) * 180 / 3.141592653589793;
        if (geocentric < -5) {
            // Below the horizon the refraction stays at its horizon value.
            EXPECT_NEAR(sky.altitude - (geocentric - parallax * std::cos(moon.altitude)), 0.484,
                        0.01);
        } else if (geocentric > 5) {
            // Above it the parallax lowers the moon by most of a degree, refraction lifts little.
            EXPECT_LT(sky.altitude, geocentric);
            EXPECT_GT(sky.altitude, geocentric - 1.05);
        }
    }
}

}  // namespace
}  // namespace orrinvel
