#include "engine/move_plan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace kesta {
namespace {

using platform::Rect;
using platform::Size;

TEST(MovePlanTest, ShrinksBeforeMovingOnlyWhereTheDestinationIsSmaller) {
    struct Case {
        Size from;
        Size to;
        std::optional<Size> preSize;
    };
    const std::vector<Case> cases = {
        {{800, 600}, {400, 600}, Size{400, 600}},
        {{800, 600}, {801, 1000}, std::nullopt},
        {{800, 600}, {1000, 300}, Size{800, 300}},
        {{800, 600}, {798, 598}, std::nullopt},  // within 2 points
        {{800, 600}, {797.5, 600}, Size{797.5, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const MovePlan plan{{{10, 10}, c.from}, {{500, 10}, c.to}};
        EXPECT_EQ(plan.preSize(), c.preSize);
    }
}

TEST(MovePlanTest, MovesAndChangesBeyondTwoPoints) {
    struct Case {
        Rect to;
        bool moves;
        bool changes;
    };
    const Rect from{100, 100, 800, 600};
    const std::vector<Case> cases = {
        {{100, 100, 800, 600}, false, false}, {{102, 98, 802, 598}, false, false},
        {{102.5, 100, 800, 600}, true, true}, {{100, 97, 800, 600}, true, true},
        {{100, 100, 803, 600}, false, true},  {{100, 100, 800, 597.9}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to);
        const MovePlan plan{from, c.to};
        EXPECT_EQ(plan.moves(), c.moves);
        EXPECT_EQ(plan.changes(), c.changes);
    }
}

TEST(FrameMatchTest, ComparesWithinTheToleranceAndNeverMatchesNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(FrameMatch::sameRect({0, 0, 100, 100}, {2, -2, 102, 98}));
    EXPECT_FALSE(FrameMatch::sameRect({0, 0, 100, 100}, {2.1, 0, 100, 100}));
    EXPECT_TRUE(FrameMatch::sameRect({0, 0, 100, 100}, {0.4, 0, 100, 100}, 0.5));
    EXPECT_FALSE(FrameMatch::sameRect({0, 0, 100, 100}, {0, 0, nan, 100}));
    EXPECT_TRUE(FrameMatch::samePoint({10, 10}, {12, 8}));
    EXPECT_FALSE(FrameMatch::samePoint({10, 10}, {10, 12.5}));
    EXPECT_FALSE(FrameMatch::samePoint({nan, 10}, {nan, 10}));
}

}  // namespace
}  // namespace kesta
