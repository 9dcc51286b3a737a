#include "engine/animation_pacing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kesta {
namespace {

TEST(AnimationPacingTest, StartsAtTheHighestRateUpTo120ThatTheDisplayDividesInto) {
    struct Case {
        int maximum;
        std::optional<int> preferred;
        int rateUsed;
        int divisor;
    };
    const std::vector<Case> cases = {
        {60, std::nullopt, 60, 1},   {120, std::nullopt, 120, 1}, {144, std::nullopt, 144, 2},
        {240, std::nullopt, 240, 2}, {360, std::nullopt, 360, 4}, {0, std::nullopt, 60, 1},
        {-5, std::nullopt, 60, 1},   {120, 60, 120, 2},           {120, 10, 120, 4},
        {120, 200, 120, 1},          {30, std::nullopt, 30, 1},   {24, 10, 24, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.maximum << " Hz, preferred " << c.preferred.value_or(-1));
        const AnimationPacing pacing(c.maximum, c.preferred);
        EXPECT_EQ(pacing.maximumRate, c.rateUsed);
        EXPECT_EQ(pacing.divisor, c.divisor);
        EXPECT_EQ(pacing.slow, 0);
        EXPECT_EQ(pacing.fast, 0);
        EXPECT_TRUE(pacing.costs.empty());
        EXPECT_DOUBLE_EQ(pacing.rate(), static_cast<double>(c.rateUsed) / c.divisor);
        EXPECT_DOUBLE_EQ(pacing.interval(), static_cast<double>(c.divisor) / c.rateUsed);
    }
}

TEST(AnimationPacingTest, ThreeSlowFramesInARowHalveTheRateDownTo30) {
    AnimationPacing pacing(60);
    pacing.record(0.020);
    pacing.record(0.020);
    EXPECT_EQ(pacing.divisor, 1);
    EXPECT_EQ(pacing.slow, 2);
    pacing.record(0.020);
    EXPECT_EQ(pacing.divisor, 2);
    EXPECT_EQ(pacing.slow, 0);
    EXPECT_TRUE(pacing.costs.empty());
    EXPECT_DOUBLE_EQ(pacing.rate(), 30);

    // At 30 frames per second slow frames change nothing more.
    for (int i = 0; i < 6; ++i) pacing.record(0.040);
    EXPECT_EQ(pacing.divisor, 2);
    EXPECT_EQ(pacing.slow, 6);
}

TEST(AnimationPacingTest, ACheapFrameBreaksARunOfSlowOnes) {
    AnimationPacing pacing(120);
    pacing.record(0.010);
    pacing.record(0.010);
    pacing.record(0.005);
    pacing.record(0.010);
    pacing.record(0.010);
    EXPECT_EQ(pacing.divisor, 1);
    pacing.record(0.010);
    EXPECT_EQ(pacing.divisor, 2);
}

TEST(AnimationPacingTest, TwelveCheapFramesInARowDoubleTheRateAgain) {
    AnimationPacing pacing(60);
    for (int i = 0; i < 3; ++i) pacing.record(0.020);
    ASSERT_EQ(pacing.divisor, 2);
    // Cheap: the 90th percentile below 65 % of the halved interval (about 10.8 ms).
    for (int i = 0; i < 11; ++i) pacing.record(0.005);
    EXPECT_EQ(pacing.divisor, 2);
    EXPECT_EQ(pacing.fast, 11);
    pacing.record(0.005);
    EXPECT_EQ(pacing.divisor, 1);
    EXPECT_EQ(pacing.fast, 0);
    EXPECT_TRUE(pacing.costs.empty());
}

TEST(AnimationPacingTest, TheNinetiethPercentileOfTheLatestEightCostsDecidesWhatIsCheap) {
    AnimationPacing pacing(60);
    for (int i = 0; i < 3; ++i) pacing.record(0.020);
    ASSERT_EQ(pacing.divisor, 2);
    // One costly frame (not slow: below the 33 ms interval) among the latest eight is
    // ignored, since the second-largest counts ...
    for (int i = 0; i < 3; ++i) pacing.record(0.005);
    pacing.record(0.020);
    for (int i = 0; i < 3; ++i) pacing.record(0.005);
    EXPECT_EQ(pacing.fast, 7);
    EXPECT_EQ(pacing.slow, 0);
    // ... two are not.
    pacing.record(0.020);
    EXPECT_EQ(pacing.fast, 0);
    EXPECT_EQ(pacing.divisor, 2);
    EXPECT_EQ(pacing.costs,
              (std::vector<double>{0.005, 0.005, 0.005, 0.020, 0.005, 0.005, 0.005, 0.020}));
    // The oldest falls out of the window.
    pacing.record(0.001);
    EXPECT_EQ(pacing.costs.size(), AnimationPacing::kCostWindow);
    EXPECT_EQ(pacing.costs.back(), 0.001);
}

TEST(AnimationPacingTest, NeverDoublesAbove120FramesPerSecond) {
    AnimationPacing fast(120);
    for (int i = 0; i < 30; ++i) fast.record(0.0001);
    EXPECT_EQ(fast.divisor, 1);
    EXPECT_EQ(fast.fast, 0);

    AnimationPacing high(240);  // starts at 120
    for (int i = 0; i < 30; ++i) high.record(0.0001);
    EXPECT_EQ(high.divisor, 2);
}

}  // namespace
}  // namespace kesta
