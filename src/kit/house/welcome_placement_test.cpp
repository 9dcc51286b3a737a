// Where the welcome window goes: first frames, refits and keeping inside a screen.
#include <gtest/gtest.h>

#include "kit/house/welcome_placement.h"

namespace house {
namespace {

namespace P = HouseWelcomePlacement;
using platform::Rect;
using platform::Size;

void expectRect(Rect a, Rect e) {
    EXPECT_NEAR(a.minX(), e.minX(), 1e-9) << a;
    EXPECT_NEAR(a.minY(), e.minY(), 1e-9) << a;
    EXPECT_NEAR(a.width(), e.width(), 1e-9) << a;
    EXPECT_NEAR(a.height(), e.height(), 1e-9) << a;
}

constexpr Rect kVisible{0, 76, 1470, 843};

TEST(WelcomePlacementTest, InitialFrames) {
    struct Case {
        const char* name;
        Size size;
        Rect visible;
        Rect expected;
    };
    const Case cases[] = {
        {"fits: 4 % above the middle", {432, 560}, kVisible, {519, 251.22, 432, 560}},
        // Capped at the visible height less 48, then held 12 below the top (36 above the bottom).
        {"too tall", {432, 1000}, kVisible, {519, 112, 432, 795}},
        {"screen smaller than the insets", {432, 560}, {0, 0, 40, 30}, {20, 16.2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(P::initialFrame(c.size, c.visible), c.expected);
    }
    Rect tall = P::initialFrame({432, 1000}, kVisible);
    EXPECT_NEAR(kVisible.maxY() - tall.maxY(), 12, 1e-9);
    EXPECT_NEAR(tall.minY() - kVisible.minY(), 36, 1e-9);
}

TEST(WelcomePlacementTest, RefitGrowsDownwardsAndMovesUpOnlyToKeepTheBottomMargin) {
    const Rect now{519, 251.22, 432, 560};
    expectRect(P::refitFrame({432, 700}, now, kVisible), {519, 111.22, 432, 700});
    expectRect(P::refitFrame({432, 760}, now, kVisible), {519, 88, 432, 760});
    // Taller than the screen allows: capped, and moved up only as far as the bottom margin.
    expectRect(P::refitFrame({432, 2000}, now, kVisible), {519, 88, 432, 795});
    // A visible frame too low for both margins: the top one wins.
    expectRect(P::keepInside({100, 100, 300, 300}, {0, 0, 900, 20}), {100, 8, 300, 0});
}

TEST(WelcomePlacementTest, KeepInsideKeepsTheLeftMarginWhenTooNarrow) {
    expectRect(P::keepInside({0, 100, 432, 560}, {0, 0, 20, 900}), {12, 100, 0, 560});
}

TEST(WelcomePlacementTest, LargestSizeUsesTheFallbackWithoutAScreen) {
    EXPECT_EQ(P::largestSize(std::optional<platform::Screen>{}), (Size{1422, 795}));
    platform::Screen s;
    s.visibleFrame = {0, 0, 800, 40};
    EXPECT_EQ(P::largestSize(s), (Size{752, 0}));
    EXPECT_EQ(P::fittedSize({432, 560}, {0, 0, 300, 300}), (Size{252, 252}));
}

}  // namespace
}  // namespace house
