#include "engine/spring_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace kesta {
namespace {

using platform::Point;
using platform::Vector;

TEST(CriticalSpringTest, ResponseIsNeverBelowOneHundredthOfASecond) {
    struct Case {
        double given;
        double response;
    };
    const std::vector<Case> cases = {
        {0, 0.01},    {-1, 0.01}, {0.005, 0.01}, {std::numeric_limits<double>::quiet_NaN(), 0.01},
        {0.01, 0.01}, {0.5, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(CriticalSpring(c.given), CriticalSpring(c.response));
        EXPECT_EQ(CriticalSpring(c.given).response(), c.response);
    }
    EXPECT_EQ(CriticalSpring::standard.response(), 0.24);
    EXPECT_DOUBLE_EQ(CriticalSpring::standard.omega(), 2 * std::numbers::pi / 0.24);
    EXPECT_EQ(std::hash<CriticalSpring>{}(CriticalSpring(0.3)),
              std::hash<CriticalSpring>{}(CriticalSpring(0.3)));
}

TEST(CriticalSpringTest, StateFollowsTheDampedSpringWithoutOvershoot) {
    const CriticalSpring spring = CriticalSpring::standard;
    const double w = spring.omega();
    // Before or at the start nothing has happened.
    EXPECT_EQ(spring.state(100, 40, 0), (CriticalSpring::State{100, 40}));
    EXPECT_EQ(spring.state(100, 40, -1), (CriticalSpring::State{100, 40}));

    // The state obeys x'' = −ω²x − 2ωx' and its velocity is the rate of its displacement.
    const double h = 1e-5;
    for (double t : {0.01, 0.05, 0.1, 0.2, 0.4}) {
        SCOPED_TRACE(t);
        const auto s = spring.state(100, 40, t);
        const auto before = spring.state(100, 40, t - h);
        const auto after = spring.state(100, 40, t + h);
        EXPECT_NEAR((after.displacement - before.displacement) / (2 * h), s.velocity, 1e-3);
        const double acceleration = (after.velocity - before.velocity) / (2 * h);
        EXPECT_NEAR(acceleration, -w * w * s.displacement - 2 * w * s.velocity, 1e-1);
        // From rest it never crosses the target.
        EXPECT_GT(spring.state(100, 0, t).displacement, 0);
    }
}

TEST(CriticalSpringTest, ProgressRisesFromZeroTowardsOne) {
    const CriticalSpring spring = CriticalSpring::standard;
    EXPECT_EQ(spring.progress(0), 0);
    EXPECT_EQ(spring.progress(-0.5), 0);
    EXPECT_NEAR(spring.progress(0.24), 0.986, 0.0005);
    double previous = 0;
    for (double t = 0.01; t < 2; t += 0.01) {
        const double p = spring.progress(t);
        EXPECT_GE(p, previous);
        EXPECT_LE(p, 1);
        previous = p;
    }
    EXPECT_EQ(spring.progress(100), 1);
    // Progress is the share of a move from rest that is done.
    EXPECT_NEAR(spring.progress(0.1), 1 - spring.state(1, 0, 0.1).displacement, 1e-12);
}

TEST(CriticalSpringTest, SettleTimeIsWhenTheMoveComesWithinTheThreshold) {
    const CriticalSpring spring = CriticalSpring::standard;
    EXPECT_EQ(spring.settleTime(5, 10), 0);
    EXPECT_EQ(spring.settleTime(10, 10), 0);
    EXPECT_EQ(spring.settleTime(500, 0), 0);
    EXPECT_EQ(spring.settleTime(500, -1), 0);
    struct Case {
        double distance;
        double threshold;
    };
    const std::vector<Case> cases = {{800, 0.5}, {-800, 0.5}, {12, 10}, {100000, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const double t = spring.settleTime(c.distance, c.threshold);
        EXPECT_GT(t, 0);
        EXPECT_NEAR(std::fabs(spring.state(c.distance, 0, t).displacement), c.threshold, 1e-9);
        EXPECT_GT(std::fabs(spring.state(c.distance, 0, t * 0.99).displacement), c.threshold);
    }
    EXPECT_EQ(spring.settleTime(-800, 0.5), spring.settleTime(800, 0.5));
}

TEST(SpringMoveTest, SamplesFromTheStartTowardsTheTarget) {
    const SpringMove move({0, 0}, {800, -400}, 10, {0, 0}, CriticalSpring::standard);
    EXPECT_EQ(move.sample(9), (SpringMove::Sample{{0, 0}, {0, 0}}));
    EXPECT_EQ(move.sample(10), (SpringMove::Sample{{0, 0}, {0, 0}}));
    const auto mid = move.sample(10.1);
    const double p = CriticalSpring::standard.progress(0.1);
    EXPECT_NEAR(mid.position.x, 800 * p, 1e-9);
    EXPECT_NEAR(mid.position.y, -400 * p, 1e-9);
    EXPECT_GT(mid.velocity.dx, 0);
    EXPECT_LT(mid.velocity.dy, 0);
    EXPECT_TRUE(move.isSettled(12, 0.5));
    EXPECT_FALSE(move.isSettled(10.1, 0.5));
}

TEST(SpringMoveTest, RetargetingKeepsPositionAndVelocityContinuous) {
    SpringMove move({100, 100}, {900, 500}, 0, {0, 0}, CriticalSpring::standard);
    const auto before = move.sample(0.08);
    move.retarget({200, 700}, 0.08);
    EXPECT_EQ(move.sample(0.08), before);
    EXPECT_EQ(move.start, before.position);
    EXPECT_EQ(move.velocity, before.velocity);
    EXPECT_EQ(move.startTime, 0.08);
    EXPECT_EQ(move.target, (Point{200, 700}));
    EXPECT_EQ(move.spring, CriticalSpring::standard);
    EXPECT_TRUE(move.isSettled(3, 0.5));
    EXPECT_NEAR(move.sample(3).position.x, 200, 0.5);
}

TEST(SpringMoveTest, ArrivesOnlyWhenCloseAndSlowOnEachAxis) {
    struct Case {
        Point start;
        Vector velocity;
        bool settled;
    };
    // Sampled at the start time, so position and velocity are the given ones.
    const std::vector<Case> cases = {
        {{500, 300}, {0, 0}, true},    {{500.5, 299.5}, {0, 0}, true},
        {{500.6, 300}, {0, 0}, false}, {{500, 300}, {20, 0}, false},
        {{500, 300}, {0, -15}, true},  {{500, 300}, {0, -15.1}, false},
        {{500, 300}, {14, 14}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.velocity);
        const SpringMove move(c.start, {500, 300}, 1, c.velocity, CriticalSpring::standard);
        EXPECT_EQ(move.isSettled(1, 0.5), c.settled);
    }
}

}  // namespace
}  // namespace kesta
