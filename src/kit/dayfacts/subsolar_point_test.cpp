#include "kit/dayfacts/subsolar_point.h"

#include <gtest/gtest.h>

#include "kit/dayfacts/dayfacts_test_support.h"
#include "kit/dayfacts/solar_calculator.h"

namespace orrinvel {
namespace {

using testing_support::utc;

TEST(SubsolarPointTest, PositionAgreesWithThePublishedValue) {
    SubsolarPoint p = SubsolarPoint::at(utc(2024, 11, 3, 12));
    EXPECT_NEAR(p.latitude, -15.30, 0.01);
    EXPECT_NEAR(p.longitude, -4.12, 0.01);
    // At noon UTC the point lies a quarter degree west per minute of the equation of time.
    EXPECT_NEAR(p.longitude, -p.equationOfTime / 4, 1e-9);
    EXPECT_DOUBLE_EQ(p.equationOfTime,
                     SolarCalculator::sunCoordinates(utc(2024, 11, 3, 12)).equationOfTime);
}

TEST(SubsolarPointTest, LongitudesWrapIntoTheHalfOpenRange) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {{180, -180},    {540, -180}, {-190, 170}, {-180, -180},
                          {179.5, 179.5}, {0, 0},      {725, 5},    {-540, -180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(SubsolarPoint::normalizedLongitude(c.in), c.out);
    }
    EXPECT_EQ(SubsolarPoint(10, 190, 0), SubsolarPoint(10, -170, 0));
    EXPECT_EQ(SubsolarPoint(0, 180, 0).longitude, -180);
}

TEST(SubsolarPointTest, ElevationIsOverheadAtThePointAndBelowAtItsAntipode) {
    SubsolarPoint p(-15.3, -4.12, 16.5);
    EXPECT_NEAR(p.elevation(-15.3, -4.12), 90, 1e-6);
    EXPECT_NEAR(p.elevation(15.3, 175.88), -90, 1e-6);
    // From a pole the sun stands at the declination's height (or depth).
    EXPECT_NEAR(p.elevation(90, 33), -15.3, 1e-9);
    EXPECT_NEAR(p.elevation(-90, -120), 15.3, 1e-9);
    EXPECT_TRUE(p.isDaylight(0, 0));
    EXPECT_FALSE(p.isDaylight(15.3, 175.88));
    EXPECT_EQ(p.nightShade(15.3, 175.88), 1);
    EXPECT_EQ(p.nightShade(-15.3, -4.12), 0);
}

TEST(SubsolarPointTest, ShadingAcrossTheTwilightBand) {
    struct Case {
        double elevation;
        bool daylight;
        double shade;
    };
    const Case shades[] = {
        {10, true, 0},   {-0.5, true, 0}, {-0.833, false, 0}, {(-0.833 - 18.0) / 2, false, 0.5},
        {-18, false, 1}, {-40, false, 1},
    };
    for (const auto& c : shades) {
        SCOPED_TRACE(c.elevation);
        EXPECT_EQ(SubsolarPoint::isDaylightAt(c.elevation), c.daylight);
        EXPECT_NEAR(SubsolarPoint::nightShadeAt(c.elevation), c.shade, 1e-12);
    }
    EXPECT_GT(SubsolarPoint::nightShadeAt(-3), 0);
    EXPECT_LT(SubsolarPoint::nightShadeAt(-3), 0.5);

    struct Glow {
        double elevation, glow;
    };
    const Glow glows[] = {{-3, 1}, {1.5, 0}, {20, 0}, {-7.5, 0}, {-30, 0}, {-5.25, 0.5625}};
    for (const auto& c : glows) {
        SCOPED_TRACE(c.elevation);
        EXPECT_NEAR(SubsolarPoint::twilightGlowAt(c.elevation), c.glow, 1e-12);
    }
}

}  // namespace
}  // namespace orrinvel
