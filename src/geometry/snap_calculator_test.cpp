// The calculator's entry, the size and place actions, display jumps, gaps and fitting.

#include "geometry/snap_calculator.h"

#include <gtest/gtest.h>

#include "geometry/snap_test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using testing_support::Desk;
using testing_support::makeScreen;
using testing_support::Presser;
using testing_support::threeScreens;
using A = WindowAction;
using S = SubAction;

const Rect kArea{0, 0, 1440, 875};
const Rect kWindow{100, 100, 800, 600};

Desk oneScreen(double gap = 0) {
    Desk desk;
    desk.screens = {makeScreen("A", {0, 0, 1440, 900}, kArea)};
    desk.settings.gap = gap;
    return desk;
}

SnapResult on(int screen, A action, Rect rect, Rect bounds) {
    return SnapResult{rect, rect, screen, action, std::nullopt, bounds};
}

TEST(SnapCalculatorTest, SizeAndPlaceActions) {
    struct Case {
        A::Value action;
        Rect window;
        double gap;
        Rect rect;
    };
    const Case cases[] = {
        {A::maximize, kWindow, 0, {0, 0, 1440, 875}},
        {A::almostMaximize, kWindow, 0, {72, 44, 1296, 788}},
        {A::maximizeHeight, kWindow, 0, {100, 0, 800, 875}},
        {A::maximizeWidth, kWindow, 0, {0, 100, 1440, 600}},
        {A::center, kWindow, 0, {320, 138, 800, 600}},
        {A::moveLeft, kWindow, 0, {0, 138, 800, 600}},
        {A::moveRight, kWindow, 0, {640, 138, 800, 600}},
        {A::moveUp, kWindow, 0, {320, 275, 800, 600}},
        {A::moveDown, kWindow, 0, {320, 0, 800, 600}},
        {A::larger, kWindow, 0, {85, 85, 830, 630}},
        {A::larger, {85, 85, 830, 630}, 0, {70, 70, 860, 660}},
        {A::smaller, kWindow, 0, {115, 115, 770, 570}},
        // The right edge 5 points from the area's edge touches it.
        {A::larger, {935, 100, 500, 400}, 0, {910, 85, 530, 430}},
        // A maximised window shrinks about its centre.
        {A::smaller, {0, 0, 1440, 875}, 0, {15, 15, 1410, 845}},
        // Not below a quarter of the area: 360 would be a quarter of 1440.
        {A::smaller, {100, 100, 390, 400}, 0, {100, 100, 390, 400}},
        {A::smaller, {100, 100, 391, 400}, 0, {115, 115, 361, 370}},
        // Touching edges stay a gap inside; the top one grows downwards.
        {A::larger, {0, 275, 800, 600}, 0, {0, 245, 830, 630}},
        {A::larger, {10, 10, 1420, 855}, 10, {10, 10, 1420, 855}},
        {A::smaller, {10, 10, 1420, 855}, 10, {25, 25, 1390, 825}},
        // Larger than the area in width only.
        {A::center, {0, 100, 1600, 600}, 0, {0, 138, 1440, 600}},
        {A::center, {0, 100, 800, 1000}, 0, {320, 0, 800, 875}},
        // Across a nudge a larger window is cut down to the area.
        {A::moveLeft, {0, 0, 800, 1000}, 0, {0, 0, 800, 875}},
        {A::moveUp, {0, 0, 1600, 600}, 0, {0, 275, 1440, 600}},
        {A::maximizeHeight, {100, 100, 2000, 600}, 0, {0, 0, 2000, 875}},
        // Gap 10: only the maximise family keeps it.
        {A::maximize, kWindow, 10, {10, 10, 1420, 855}},
        {A::maximizeHeight, kWindow, 10, {100, 10, 800, 855}},
        {A::maximizeWidth, kWindow, 10, {10, 100, 1420, 600}},
        {A::almostMaximize, kWindow, 10, {72, 44, 1296, 788}},
        {A::center, kWindow, 10, {320, 138, 800, 600}},
        {A::larger, kWindow, 10, {85, 85, 830, 630}},
        {A::moveLeft, kWindow, 10, {0, 138, 800, 600}},
        {A::moveRight, kWindow, 10, {640, 138, 800, 600}},
        {A::moveUp, kWindow, 10, {320, 275, 800, 600}},
        {A::moveDown, kWindow, 10, {320, 0, 800, 600}},
        {A::leftHalf, kWindow, 10, {10, 10, 705, 855}},
        {A::rightHalf, kWindow, 10, {725, 10, 705, 855}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << A(c.action) << " of " << c.window << ", gap " << c.gap);
        const auto result = oneScreen(c.gap).calculate(c.action, c.window);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rect, c.rect);
        EXPECT_EQ(result->action, c.action);
        EXPECT_EQ(result->subAction, std::nullopt);
        EXPECT_EQ(result->screenIndex, 0);
        EXPECT_EQ(result->bounds, kArea);
    }
}

TEST(SnapCalculatorTest, LargerNearTheEdgeWithAGapIsFittedInside) {
    const auto result = oneScreen(10).calculate(A::larger, {929, 100, 500, 400});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->calculated, Rect(914, 85, 530, 430));
    EXPECT_EQ(result->rect, Rect(900, 85, 530, 430));
}

TEST(SnapCalculatorTest, SizeStep) {
    struct Case {
        A::Value action;
        double step;
        Rect window;
        Rect rect;
    };
    const Case cases[] = {
        {A::larger, 7, {100, 100, 500, 400}, {97, 97, 507, 407}},
        {A::smaller, 7, {100, 100, 500, 400}, {104, 104, 493, 393}},
        {A::larger, 0, kWindow, {85, 85, 830, 630}},
        {A::larger, -7, kWindow, {85, 85, 830, 630}},
        {A::smaller, -30, kWindow, {115, 115, 770, 570}},
        // A step larger than the area: the window keeps its rectangle instead of taking a
        // negative size, also when it is maximised and shrinks about its centre.
        {A::smaller, 1100, {0, 0, 1440, 875}, {0, 0, 1440, 875}},
        {A::smaller, 1100, kWindow, kWindow},
        {A::smaller, 700, {0, 0, 1440, 875}, {0, 0, 1440, 875}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << A(c.action) << " step " << c.step);
        Desk desk = oneScreen();
        desk.settings.sizeStep = c.step;
        const auto result = desk.calculate(c.action, c.window);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rect, c.rect);
        EXPECT_EQ(result->calculated, c.rect);
    }
}

TEST(SnapCalculatorTest, AlmostMaximiseShare) {
    struct Case {
        double share;
        Rect rect;
    };
    const Case cases[] = {
        {0.9, {72, 44, 1296, 788}}, {0.5, {360, 219, 720, 438}}, {1, {0, 0, 1440, 875}},
        {0, {72, 44, 1296, 788}},   {1.2, {72, 44, 1296, 788}},  {-0.5, {72, 44, 1296, 788}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        Desk desk = oneScreen();
        desk.settings.almostMaximizeShare = c.share;
        EXPECT_EQ(desk.calculate(A::almostMaximize, kWindow)->rect, c.rect);
    }
}

TEST(SnapCalculatorTest, CenterOfAWindowLargerThanTheArea) {
    const auto result = oneScreen().calculate(A::center, {-10, -10, 1500, 1000});
    EXPECT_EQ(result, on(0, A::maximize, kArea, kArea));
    // Reported as maximize, so the gap step gives it a whole gap on every side.
    const auto gapped = oneScreen(10).calculate(A::center, {-10, -10, 1500, 1000});
    ASSERT_TRUE(gapped);
    EXPECT_EQ(gapped->action, A::maximize);
    EXPECT_EQ(gapped->rect, Rect(10, 10, 1420, 855));
}

TEST(SnapCalculatorTest, CenterLeavesTheStageStripIn) {
    Desk desk = oneScreen();
    desk.screens[0].stage = StageStrip{StageStrip::Side::left, 190};
    const Rect withoutStage{190, 0, 1250, 875};
    EXPECT_EQ(desk.calculate(A::center, kWindow), on(0, A::center, {320, 138, 800, 600}, kArea));
    EXPECT_EQ(desk.calculate(A::leftHalf, kWindow),
              on(0, A::leftHalf, {190, 0, 625, 875}, withoutStage));
    EXPECT_EQ(desk.calculate(A::maximize, kWindow), on(0, A::maximize, withoutStage, withoutStage));
}

TEST(SnapCalculatorTest, Restore) {
    const Desk desk = oneScreen();
    SnapRequest request{A::restore,   kWindow,      desk.screens, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, true,         desk.settings};
    EXPECT_EQ(SnapCalculator::calculate(request), std::nullopt);

    // The rectangle comes back unchanged, even partly off every screen, with no gap.
    request.restoreRect = Rect{-300, -50, 800, 600};
    request.settings.gap = 10;
    request.resizable = false;
    request.limits = SizeLimits{{1000, 0}, std::nullopt};
    EXPECT_EQ(SnapCalculator::calculate(request), on(0, A::restore, {-300, -50, 800, 600}, kArea));

    request.screens = threeScreens();
    request.restoreRect = Rect{2000, 100, 800, 600};
    EXPECT_EQ(SnapCalculator::calculate(request),
              on(1, A::restore, {2000, 100, 800, 600}, {1440, 0, 1920, 1055}));
}

TEST(SnapCalculatorTest, DisplayJumps) {
    Desk desk;
    desk.screens = threeScreens();
    const Rect a = desk.screens[0].usableArea();
    const Rect b = desk.screens[1].usableArea();
    const Rect c = desk.screens[2].usableArea();
    struct Walk {
        A::Value action;
        std::vector<SnapResult> presses;
    };
    const Walk walks[] = {
        {A::nextDisplay,
         {on(1, A::nextDisplay, {2150, 327, 501, 401}, b),
          on(2, A::nextDisplay, {-750, 250, 501, 401}, c),
          on(0, A::nextDisplay, {470, 237, 501, 401}, a)}},
        {A::previousDisplay,
         {on(2, A::previousDisplay, {-750, 250, 501, 401}, c),
          on(1, A::previousDisplay, {2150, 327, 501, 401}, b),
          on(0, A::previousDisplay, {470, 237, 501, 401}, a)}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(A(w.action).rawValue());
        Presser presser{desk, {100, 100, 501, 401}, std::nullopt};
        for (const auto& expected : w.presses) EXPECT_EQ(presser.press(w.action), expected);
    }
}

TEST(SnapCalculatorTest, DisplayJumpsOfMaximisedAndLargeWindows) {
    Desk desk;
    desk.screens = threeScreens();
    const Rect b = desk.screens[1].usableArea();
    const Rect c = desk.screens[2].usableArea();
    const SnapRecord maximised{A::maximize, std::nullopt, {0, 0, 1440, 875}, 1};
    EXPECT_EQ(desk.calculate(A::nextDisplay, {0, 0, 1440, 875}, maximised),
              on(1, A::maximize, b, b));
    // Larger than C in both directions: C itself, reported as maximize.
    EXPECT_EQ(desk.calculate(A::previousDisplay, {100, 100, 1200, 800}), on(2, A::maximize, c, c));

    desk.settings.gap = 10;
    const auto gapped = desk.calculate(A::nextDisplay, {0, 0, 1440, 875}, maximised);
    ASSERT_TRUE(gapped);
    EXPECT_EQ(gapped->rect, Rect(1450, 10, 1900, 1035));
    // A display jump of any other window keeps no gap.
    EXPECT_EQ(desk.calculate(A::nextDisplay, {100, 100, 501, 401})->rect,
              Rect(2150, 327, 501, 401));
}

TEST(SnapCalculatorTest, DisplayJumpWithOneScreenHasNothingToDo) {
    EXPECT_EQ(oneScreen().calculate(A::nextDisplay, kWindow), std::nullopt);
    EXPECT_EQ(oneScreen().calculate(A::previousDisplay, kWindow), std::nullopt);
}

TEST(SnapCalculatorTest, NudgesAcrossDisplays) {
    Desk desk;
    desk.screens = threeScreens();
    const Rect a = desk.screens[0].usableArea();
    const Rect b = desk.screens[1].usableArea();
    const Rect c = desk.screens[2].usableArea();
    struct Walk {
        A::Value action;
        RepeatMode::Value mode;
        std::vector<SnapResult> presses;
    };
    const Walk walks[] = {
        {A::moveLeft,
         RepeatMode::acrossDisplays,
         {on(0, A::moveLeft, {0, 237, 501, 401}, a), on(2, A::moveRight, {-501, 250, 501, 401}, c),
          on(2, A::moveLeft, {-1000, 250, 501, 401}, c),
          on(1, A::moveRight, {2859, 327, 501, 401}, b)}},
        {A::moveRight,
         RepeatMode::acrossAndCycle,
         {on(0, A::moveRight, {939, 237, 501, 401}, a),
          on(1, A::moveLeft, {1440, 327, 501, 401}, b),
          on(1, A::moveRight, {2859, 327, 501, 401}, b),
          on(2, A::moveLeft, {-1000, 250, 501, 401}, c)}},
        {A::moveLeft,
         RepeatMode::cycleSizes,
         {on(0, A::moveLeft, {0, 237, 501, 401}, a), on(0, A::moveLeft, {0, 237, 501, 401}, a)}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(testing::Message() << A(w.action) << " under " << RepeatMode(w.mode));
        desk.settings.repeatMode = w.mode;
        Presser presser{desk, {100, 100, 501, 401}, std::nullopt};
        for (const auto& expected : w.presses) EXPECT_EQ(presser.press(w.action), expected);
    }
}

TEST(SnapCalculatorTest, NonResizableWindowKeepsItsSize) {
    Desk desk = oneScreen();
    desk.resizable = false;
    const auto half = desk.calculate(A::leftHalf, kWindow);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->calculated, Rect(0, 0, 720, 875));
    EXPECT_EQ(half->rect, Rect(0, 138, 800, 600));
    EXPECT_EQ(desk.calculate(A::center, kWindow)->rect, Rect(320, 138, 800, 600));
    EXPECT_EQ(desk.calculate(A::maximize, kWindow)->rect, Rect(320, 138, 800, 600));
    // Across a nudge the area still cuts it down.
    EXPECT_EQ(desk.calculate(A::moveUp, {0, 0, 1600, 600})->rect, Rect(0, 275, 1440, 600));
}

TEST(SnapCalculatorTest, LearnedLimitsAreRespected) {
    Desk desk = oneScreen();
    desk.limits = SizeLimits{{900, 0}, std::nullopt};
    const auto left = desk.calculate(A::leftHalf, kWindow);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->calculated, Rect(0, 0, 720, 875));
    EXPECT_EQ(left->rect, Rect(0, 0, 900, 875));
    EXPECT_EQ(desk.calculate(A::rightHalf, kWindow)->rect, Rect(540, 0, 900, 875));
}

TEST(SnapCalculatorTest, ChoiceOfScreen) {
    Desk desk;
    desk.screens = threeScreens();
    struct Case {
        std::optional<int> screen;
        Rect window;
        int chosen;
    };
    const Case cases[] = {
        {std::nullopt, {100, 100, 501, 401}, 0},
        {std::nullopt, {2000, 100, 501, 401}, 1},
        // Mostly on C.
        {std::nullopt, {-400, 300, 501, 401}, 2},
        {1, {100, 100, 501, 401}, 1},
        {-1, {2000, 100, 501, 401}, 0},
        {7, {100, 100, 501, 401}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window << " asked " << c.screen.value_or(-99));
        const auto result = desk.calculate(A::maximize, c.window, std::nullopt, c.screen);
        const Rect area = desk.screens[c.chosen].usableArea();
        EXPECT_EQ(result, on(c.chosen, A::maximize, area, area));
    }
}

TEST(SnapCalculatorTest, NothingToDo) {
    const Desk desk = oneScreen();
    EXPECT_EQ(desk.calculate(A::leftHalf, Rect::null()), std::nullopt);
    EXPECT_EQ(desk.calculate(A::center, Rect::null()), std::nullopt);
    Desk empty;
    EXPECT_EQ(empty.calculate(A::leftHalf, kWindow), std::nullopt);
    EXPECT_EQ(empty.calculate(A::restore, kWindow), std::nullopt);
}

TEST(SnapCalculatorTest, AnEmptyUsableAreaIsNothingToDo) {
    // A Stage Manager strip wider than the screen leaves no room.
    Desk desk = oneScreen();
    desk.screens[0].stage = StageStrip{StageStrip::Side::left, 2000};
    for (A action : A::allCases()) {
        SCOPED_TRACE(action.rawValue());
        const auto result = desk.calculate(action, kWindow);
        // Centre leaves the Stage Manager strip in, so it still has room.
        if (action == A::center) {
            EXPECT_EQ(result, on(0, A::center, {320, 138, 800, 600}, kArea));
        } else {
            EXPECT_EQ(result, std::nullopt);
        }
    }

    // A Tessel bar taller than the screen on the display a window would jump to.
    Desk three;
    three.screens = threeScreens();
    three.screens[1].tessel = TesselStrip{TesselStrip::Edge::bottom, 5000};
    EXPECT_EQ(three.calculate(A::nextDisplay, {100, 100, 501, 401}), std::nullopt);
    EXPECT_TRUE(three.calculate(A::previousDisplay, {100, 100, 501, 401}));
}

TEST(SnapCalculatorTest, GapStepByReportedActionAndSubAction) {
    struct Case {
        A::Value action;
        Rect rect;
        std::optional<SubAction> sub;
    };
    const Case cases[] = {
        {A::topHalf, {10, 443, 1420, 422}, {}},
        {A::bottomHalf, {10, 10, 1420, 422}, {}},
        {A::centerHalf, {365, 10, 710, 855}, S::centerVerticalHalf},
        {A::topLeft, {10, 443, 705, 422}, {}},
        {A::bottomRight, {725, 10, 705, 422}, {}},
        {A::firstThird, {10, 10, 465, 855}, S::leftThird},
        {A::centerThird, {485, 10, 470, 855}, S::centerVerticalThird},
        {A::lastThird, {965, 10, 465, 855}, S::rightThird},
        // Both sides along the split are inner.
        {A::centerTwoThirds, {245, 10, 950, 855}, S::centerVerticalThird},
        {A::secondFourth, {365, 10, 350, 855}, S::centerLeftFourth},
        {A::topCenterSixth, {485, 443, 470, 422}, S::topCenterSixthLandscape},
        {A::bottomLeftSixth, {10, 10, 465, 422}, S::bottomLeftSixthLandscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(A(c.action).rawValue());
        const auto result = oneScreen(10).calculate(c.action, kWindow);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->rect, c.rect);
        EXPECT_EQ(result->calculated, c.rect);
        EXPECT_EQ(result->subAction, c.sub);
    }

    // Portrait: the inner edges follow the sub-action's own orientation.
    Desk tall;
    tall.screens = {testing_support::areaScreen({0, 0, 900, 1440})};
    tall.settings.gap = 10;
    EXPECT_EQ(tall.calculate(A::topCenterSixth, kWindow)->rect, Rect(10, 485, 435, 470));
    EXPECT_EQ(tall.calculate(A::firstThird, kWindow)->rect, Rect(10, 965, 880, 465));

    // A half taken across displays keeps the gap of the side it arrives as.
    Desk desk;
    desk.screens = threeScreens();
    desk.settings = {10, RepeatMode::acrossDisplays, 0.9, 30};
    Presser presser{desk, {100, 100, 501, 401}, std::nullopt};
    presser.press(A::rightHalf);
    EXPECT_EQ(presser.press(A::rightHalf)->rect, Rect(1450, 10, 945, 1035));
}

TEST(SnapCalculatorTest, ANegativeGapCountsAsNone) {
    const auto result = oneScreen(-10).calculate(A::moveRight, kWindow);
    EXPECT_EQ(result, on(0, A::moveRight, {640, 138, 800, 600}, kArea));
    EXPECT_EQ(oneScreen(-10).calculate(A::maximize, kWindow), on(0, A::maximize, kArea, kArea));
}

TEST(SnapCalculatorTest, CalculateWithoutHistory) {
    const auto screens = threeScreens();
    const Rect b = screens[1].usableArea();
    // The screen is the one given, not the window's, and nothing cycles.
    const auto right = SnapCalculator::calculateWithoutHistory(
        A::rightHalf, screens, 1, std::nullopt, true, RepeatMode::acrossDisplays,
        {100, 100, 501, 401}, 0, 0.9, 30);
    EXPECT_EQ(right, on(1, A::rightHalf, {2400, 0, 960, 1055}, b));
    const auto gapped = SnapCalculator::calculateWithoutHistory(
        A::maximize, screens, 1, std::nullopt, true, RepeatMode::cycleSizes, {0, 0, 10, 10}, 10,
        0.9, 30);
    ASSERT_TRUE(gapped);
    EXPECT_EQ(gapped->rect, Rect(1450, 10, 1900, 1035));
    const auto clamped =
        SnapCalculator::calculateWithoutHistory(A::maximize, screens, 9, std::nullopt, true,
                                                RepeatMode::cycleSizes, {0, 0, 10, 10}, 0, 0.9, 30);
    EXPECT_EQ(clamped->screenIndex, 2);
    EXPECT_EQ(
        SnapCalculator::calculateWithoutHistory(A::restore, screens, 0, std::nullopt, true,
                                                RepeatMode::cycleSizes, {0, 0, 10, 10}, 0, 0.9, 30),
        std::nullopt);
}

}  // namespace
}  // namespace kesta
