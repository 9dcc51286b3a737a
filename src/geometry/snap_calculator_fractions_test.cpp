// Halves, corners, thirds, fourths and sixths, and their repeat cycles.

#include <gtest/gtest.h>

#include "geometry/snap_calculator.h"
#include "geometry/snap_test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using testing_support::areaScreen;
using testing_support::Desk;
using testing_support::Presser;
using testing_support::threeScreens;
using A = WindowAction;
using S = SubAction;

// The parts of a result the placement rules decide.
struct Placed {
    Rect rect;
    WindowAction action;
    std::optional<SubAction> sub;
    int screen = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    os << p.action;
    if (p.sub) os << "/" << *p.sub;
    return os << " " << p.rect << " on " << p.screen;
}

std::optional<Placed> placed(const std::optional<SnapResult>& r) {
    if (!r) return std::nullopt;
    return Placed{r->rect, r->action, r->subAction, r->screenIndex};
}

const Rect kWindow{100, 100, 800, 600};

Desk deskOf(Rect area, RepeatMode mode = RepeatMode::cycleSizes) {
    Desk desk;
    desk.screens = {areaScreen(area)};
    desk.settings.repeatMode = mode;
    return desk;
}

struct FirstPress {
    A::Value action;
    Rect rect;
    std::optional<SubAction> sub;
};

void expectFirstPresses(Rect area, const std::vector<FirstPress>& cases) {
    const Desk desk = deskOf(area);
    for (const auto& c : cases) {
        SCOPED_TRACE(A(c.action).rawValue());
        const auto result = desk.calculate(c.action, kWindow);
        ASSERT_TRUE(result);
        EXPECT_EQ(placed(result), (Placed{c.rect, c.action, c.sub, 0}));
        // With no gap and room to spare, nothing moves between the steps.
        EXPECT_EQ(result->calculated, c.rect);
        EXPECT_EQ(result->bounds, area);
    }
}

TEST(SnapFractionsTest, FirstPressesOnALandscapeArea) {
    expectFirstPresses(
        {0, 0, 1440, 875},
        {
            {A::leftHalf, {0, 0, 720, 875}, {}},
            {A::rightHalf, {720, 0, 720, 875}, {}},
            {A::centerHalf, {360, 0, 720, 875}, S::centerVerticalHalf},
            {A::topHalf, {0, 438, 1440, 437}, {}},
            {A::bottomHalf, {0, 0, 1440, 437}, {}},
            {A::topLeft, {0, 438, 720, 437}, {}},
            {A::topRight, {720, 438, 720, 437}, {}},
            {A::bottomLeft, {0, 0, 720, 437}, {}},
            {A::bottomRight, {720, 0, 720, 437}, {}},
            {A::firstThird, {0, 0, 480, 875}, S::leftThird},
            {A::centerThird, {480, 0, 480, 875}, S::centerVerticalThird},
            {A::lastThird, {960, 0, 480, 875}, S::rightThird},
            {A::firstTwoThirds, {0, 0, 960, 875}, S::leftTwoThirds},
            {A::centerTwoThirds, {240, 0, 960, 875}, S::centerVerticalThird},
            {A::lastTwoThirds, {480, 0, 960, 875}, S::rightTwoThirds},
            {A::firstFourth, {0, 0, 360, 875}, S::leftFourth},
            {A::secondFourth, {360, 0, 360, 875}, S::centerLeftFourth},
            {A::thirdFourth, {720, 0, 360, 875}, S::centerRightFourth},
            {A::lastFourth, {1080, 0, 360, 875}, S::rightFourth},
            {A::firstThreeFourths, {0, 0, 1080, 875}, S::leftThreeFourths},
            {A::centerThreeFourths, {180, 0, 1080, 875}, S::centerVerticalThreeFourths},
            {A::lastThreeFourths, {360, 0, 1080, 875}, S::rightThreeFourths},
            {A::topLeftSixth, {0, 438, 480, 437}, S::topLeftSixthLandscape},
            {A::topCenterSixth, {480, 438, 480, 437}, S::topCenterSixthLandscape},
            {A::topRightSixth, {960, 438, 480, 437}, S::topRightSixthLandscape},
            {A::bottomLeftSixth, {0, 0, 480, 437}, S::bottomLeftSixthLandscape},
            {A::bottomCenterSixth, {480, 0, 480, 437}, S::bottomCenterSixthLandscape},
            {A::bottomRightSixth, {960, 0, 480, 437}, S::bottomRightSixthLandscape},
        });
}

TEST(SnapFractionsTest, FirstPressesOnAnOddArea) {
    expectFirstPresses(
        {10, 20, 1441, 877},
        {
            {A::leftHalf, {10, 20, 720, 877}, {}},
            {A::rightHalf, {731, 20, 720, 877}, {}},
            {A::centerHalf, {370, 20, 721, 877}, S::centerVerticalHalf},
            // The centre third keeps its fractional width.
            {A::centerThird, {490, 20, 1441.0 / 3, 877}, S::centerVerticalThird},
            {A::lastThird, {971, 20, 480, 877}, S::rightThird},
            {A::centerTwoThirds, {250, 20, 1441.0 / 3 * 2, 877}, S::centerVerticalThird},
            {A::lastFourth, {1091, 20, 360, 877}, S::rightFourth},
            {A::centerThreeFourths, {190, 20, 1080.75, 877}, S::centerVerticalThreeFourths},
            {A::topHalf, {10, 459, 1441, 438}, {}},
            {A::bottomRight, {731, 20, 720, 438}, {}},
            {A::topRightSixth, {971, 459, 480, 438}, S::topRightSixthLandscape},
        });
}

TEST(SnapFractionsTest, FirstPressesOnAPortraitArea) {
    expectFirstPresses(
        {10, 20, 877, 1441},
        {
            // Halves and corners split the width in both orientations.
            {A::leftHalf, {10, 20, 438, 1441}, {}},
            {A::centerHalf, {10, 380, 877, 721}, S::centerHorizontalHalf},
            {A::firstThird, {10, 981, 877, 480}, S::topThird},
            {A::centerThird, {10, 500, 877, 1441.0 / 3}, S::centerHorizontalThird},
            {A::lastThird, {10, 20, 877, 480}, S::bottomThird},
            {A::firstTwoThirds, {10, 501, 877, 960}, S::topTwoThirds},
            {A::centerTwoThirds, {10, 260, 877, 1441.0 / 3 * 2}, S::centerHorizontalThird},
            {A::firstFourth, {10, 1101, 877, 360}, S::topFourth},
            {A::thirdFourth, {10, 381, 877, 360}, S::centerBottomFourth},
            {A::lastThreeFourths, {10, 20, 877, 1080}, S::bottomThreeFourths},
            {A::centerThreeFourths, {10, 200, 877, 1080.75}, S::centerHorizontalThreeFourths},
            {A::topLeftSixth, {10, 981, 438, 480}, S::topLeftSixthPortrait},
            {A::topCenterSixth, {10, 500, 438, 480}, S::leftCenterSixthPortrait},
            {A::topRightSixth, {448, 981, 438, 480}, S::topRightSixthPortrait},
            {A::bottomCenterSixth, {448, 500, 438, 480}, S::rightCenterSixthPortrait},
            // The bottom-right sixth ends at the area's edge, one point right of the top one.
            {A::bottomRightSixth, {449, 20, 438, 480}, S::bottomRightSixthPortrait},
        });
}

TEST(SnapFractionsTest, ASquareAreaIsPortrait) {
    const Desk desk = deskOf({0, 0, 900, 900});
    EXPECT_EQ(desk.calculate(A::firstThird, kWindow)->subAction, S::topThird);
    EXPECT_EQ(desk.calculate(A::centerHalf, kWindow)->subAction, S::centerHorizontalHalf);
}

TEST(SnapFractionsTest, ShareCycleUsesSinglePrecisionThirds) {
    EXPECT_EQ(SnapCalculator::share(1), 0.666666686534881591796875);
    EXPECT_EQ(SnapCalculator::share(2), 0.3333333432674407958984375);
    EXPECT_EQ(SnapCalculator::share(3), 0.5);
    EXPECT_EQ(SnapCalculator::share(4), SnapCalculator::share(1));
    EXPECT_EQ(std::floor(3 * SnapCalculator::share(1)), 2);
    EXPECT_EQ(std::floor(1440 * SnapCalculator::share(1)), 960);
    // A count that did not come from the history still picks a share.
    EXPECT_EQ(SnapCalculator::share(-1), SnapCalculator::share(2));
    EXPECT_EQ(SnapCalculator::share(0), 0.5);
}

// One walk of repeated presses: the placements of the first press, the second, ...
struct Walk {
    const char* name;
    A::Value action;
    RepeatMode::Value mode;
    Rect area;
    std::vector<std::pair<Rect, std::optional<SubAction>>> presses;
};

void expectWalks(const std::vector<Walk>& walks) {
    for (const auto& w : walks) {
        SCOPED_TRACE(w.name);
        const Desk desk = deskOf(w.area, w.mode);
        Presser presser{desk, kWindow, std::nullopt};
        for (std::size_t i = 0; i < w.presses.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            EXPECT_EQ(placed(presser.press(w.action)),
                      (Placed{w.presses[i].first, w.action, w.presses[i].second, 0}));
        }
    }
}

const Rect kLand{0, 0, 1440, 875};
const Rect kPort{10, 20, 877, 1441};

TEST(SnapFractionsTest, HalvesAndCornersCycleSizes) {
    const auto cycle = RepeatMode::cycleSizes;
    const auto both = RepeatMode::acrossAndCycle;
    const auto across = RepeatMode::acrossDisplays;
    expectWalks({
        {"left half",
         A::leftHalf,
         cycle,
         kLand,
         {{{0, 0, 720, 875}, {}},
          {{0, 0, 960, 875}, {}},
          {{0, 0, 480, 875}, {}},
          {{0, 0, 720, 875}, {}},
          {{0, 0, 960, 875}, {}}}},
        {"right half",
         A::rightHalf,
         cycle,
         kLand,
         {{{720, 0, 720, 875}, {}}, {{480, 0, 960, 875}, {}}, {{960, 0, 480, 875}, {}}}},
        {"top half",
         A::topHalf,
         cycle,
         kLand,
         {{{0, 438, 1440, 437}, {}},
          {{0, 292, 1440, 583}, {}},
          {{0, 584, 1440, 291}, {}},
          {{0, 438, 1440, 437}, {}}}},
        {"bottom half",
         A::bottomHalf,
         cycle,
         kLand,
         {{{0, 0, 1440, 437}, {}}, {{0, 0, 1440, 583}, {}}, {{0, 0, 1440, 291}, {}}}},
        // Corners cycle their width only.
        {"top left",
         A::topLeft,
         cycle,
         kLand,
         {{{0, 438, 720, 437}, {}}, {{0, 438, 960, 437}, {}}, {{0, 438, 480, 437}, {}}}},
        {"bottom right",
         A::bottomRight,
         both,
         kLand,
         {{{720, 0, 720, 437}, {}}, {{480, 0, 960, 437}, {}}, {{960, 0, 480, 437}, {}}}},
        {"centre half cycling",
         A::centerHalf,
         cycle,
         kLand,
         {{{360, 0, 720, 875}, S::centerVerticalHalf},
          {{240, 0, 960, 875}, S::centerVerticalHalf},
          {{480, 0, 480, 875}, S::centerVerticalHalf},
          {{360, 0, 720, 875}, S::centerVerticalHalf}}},
        {"centre half under both",
         A::centerHalf,
         both,
         kLand,
         {{{360, 0, 720, 875}, S::centerVerticalHalf},
          {{240, 0, 960, 875}, S::centerVerticalHalf}}},
        {"centre half across displays",
         A::centerHalf,
         across,
         kLand,
         {{{360, 0, 720, 875}, S::centerVerticalHalf},
          {{360, 0, 720, 875}, S::centerVerticalHalf}}},
        {"portrait centre half",
         A::centerHalf,
         cycle,
         kPort,
         {{{10, 380, 877, 721}, S::centerHorizontalHalf},
          {{10, 260, 877, 961}, S::centerHorizontalHalf},
          {{10, 501, 877, 480}, S::centerHorizontalHalf}}},
        {"top half across displays stays",
         A::topHalf,
         across,
         kLand,
         {{{0, 438, 1440, 437}, {}}, {{0, 438, 1440, 437}, {}}}},
    });
}

TEST(SnapFractionsTest, ThirdsAndFourthsStepThrough) {
    const auto cycle = RepeatMode::cycleSizes;
    const auto across = RepeatMode::acrossDisplays;
    expectWalks({
        {"first third",
         A::firstThird,
         cycle,
         kLand,
         {{{0, 0, 480, 875}, S::leftThird},
          {{480, 0, 480, 875}, S::centerVerticalThird},
          {{960, 0, 480, 875}, S::rightThird},
          {{0, 0, 480, 875}, S::leftThird}}},
        {"last third",
         A::lastThird,
         across,
         kLand,
         {{{960, 0, 480, 875}, S::rightThird},
          {{480, 0, 480, 875}, S::centerVerticalThird},
          {{0, 0, 480, 875}, S::leftThird},
          {{960, 0, 480, 875}, S::rightThird}}},
        {"portrait first third",
         A::firstThird,
         cycle,
         kPort,
         {{{10, 981, 877, 480}, S::topThird},
          {{10, 500, 877, 1441.0 / 3}, S::centerHorizontalThird},
          {{10, 20, 877, 480}, S::bottomThird}}},
        {"centre third never changes",
         A::centerThird,
         cycle,
         kLand,
         {{{480, 0, 480, 875}, S::centerVerticalThird},
          {{480, 0, 480, 875}, S::centerVerticalThird}}},
        {"first two-thirds",
         A::firstTwoThirds,
         cycle,
         kLand,
         {{{0, 0, 960, 875}, S::leftTwoThirds},
          {{480, 0, 960, 875}, S::rightTwoThirds},
          {{0, 0, 960, 875}, S::leftTwoThirds}}},
        {"last two-thirds",
         A::lastTwoThirds,
         across,
         kLand,
         {{{480, 0, 960, 875}, S::rightTwoThirds}, {{0, 0, 960, 875}, S::leftTwoThirds}}},
        {"centre two-thirds never changes",
         A::centerTwoThirds,
         cycle,
         kLand,
         {{{240, 0, 960, 875}, S::centerVerticalThird},
          {{240, 0, 960, 875}, S::centerVerticalThird}}},
        {"first fourth",
         A::firstFourth,
         cycle,
         kLand,
         {{{0, 0, 360, 875}, S::leftFourth},
          {{360, 0, 360, 875}, S::centerLeftFourth},
          {{720, 0, 360, 875}, S::centerRightFourth},
          {{1080, 0, 360, 875}, S::rightFourth},
          {{0, 0, 360, 875}, S::leftFourth}}},
        {"last fourth",
         A::lastFourth,
         across,
         kLand,
         {{{1080, 0, 360, 875}, S::rightFourth},
          {{720, 0, 360, 875}, S::centerRightFourth},
          {{360, 0, 360, 875}, S::centerLeftFourth},
          {{0, 0, 360, 875}, S::leftFourth},
          {{1080, 0, 360, 875}, S::rightFourth}}},
        {"second fourth",
         A::secondFourth,
         cycle,
         kLand,
         {{{360, 0, 360, 875}, S::centerLeftFourth},
          {{360, 0, 1080, 875}, S::rightThreeFourths},
          {{360, 0, 720, 875}, S::centerVerticalHalf},
          {{360, 0, 360, 875}, S::centerLeftFourth}}},
        {"third fourth",
         A::thirdFourth,
         cycle,
         kLand,
         {{{720, 0, 360, 875}, S::centerRightFourth},
          {{0, 0, 1080, 875}, S::leftThreeFourths},
          {{360, 0, 720, 875}, S::centerVerticalHalf},
          {{720, 0, 360, 875}, S::centerRightFourth}}},
        {"portrait second fourth",
         A::secondFourth,
         cycle,
         kPort,
         {{{10, 741, 877, 360}, S::centerTopFourth},
          {{10, 20, 877, 1080}, S::bottomThreeFourths},
          {{10, 380, 877, 721}, S::centerHorizontalHalf},
          {{10, 741, 877, 360}, S::centerTopFourth}}},
        {"first three-fourths",
         A::firstThreeFourths,
         cycle,
         kLand,
         {{{0, 0, 1080, 875}, S::leftThreeFourths},
          {{360, 0, 1080, 875}, S::rightThreeFourths},
          {{0, 0, 1080, 875}, S::leftThreeFourths}}},
        {"last three-fourths",
         A::lastThreeFourths,
         across,
         kLand,
         {{{360, 0, 1080, 875}, S::rightThreeFourths}, {{0, 0, 1080, 875}, S::leftThreeFourths}}},
        {"centre three-fourths never changes",
         A::centerThreeFourths,
         cycle,
         kLand,
         {{{180, 0, 1080, 875}, S::centerVerticalThreeFourths},
          {{180, 0, 1080, 875}, S::centerVerticalThreeFourths}}},
    });
}

TEST(SnapFractionsTest, SixthsStepThroughPositions) {
    const auto cycle = RepeatMode::cycleSizes;
    const auto across = RepeatMode::acrossDisplays;
    expectWalks({
        {"top left, landscape: reading order",
         A::topLeftSixth,
         cycle,
         kLand,
         {{{0, 438, 480, 437}, S::topLeftSixthLandscape},
          {{480, 438, 480, 437}, S::topCenterSixthLandscape},
          {{960, 438, 480, 437}, S::topRightSixthLandscape},
          {{0, 0, 480, 437}, S::bottomLeftSixthLandscape},
          {{480, 0, 480, 437}, S::bottomCenterSixthLandscape},
          {{960, 0, 480, 437}, S::bottomRightSixthLandscape},
          {{0, 438, 480, 437}, S::topLeftSixthLandscape}}},
        {"bottom left, landscape, across displays",
         A::bottomLeftSixth,
         across,
         kLand,
         {{{0, 0, 480, 437}, S::bottomLeftSixthLandscape},
          {{480, 0, 480, 437}, S::bottomCenterSixthLandscape},
          {{960, 0, 480, 437}, S::bottomRightSixthLandscape},
          {{0, 438, 480, 437}, S::topLeftSixthLandscape}}},
        {"top right, landscape: backwards",
         A::topRightSixth,
         cycle,
         kLand,
         {{{960, 438, 480, 437}, S::topRightSixthLandscape},
          {{480, 438, 480, 437}, S::topCenterSixthLandscape},
          {{0, 438, 480, 437}, S::topLeftSixthLandscape},
          {{960, 0, 480, 437}, S::bottomRightSixthLandscape},
          {{480, 0, 480, 437}, S::bottomCenterSixthLandscape},
          {{0, 0, 480, 437}, S::bottomLeftSixthLandscape},
          {{960, 438, 480, 437}, S::topRightSixthLandscape}}},
        {"top left, portrait",
         A::topLeftSixth,
         cycle,
         kPort,
         {{{10, 981, 438, 480}, S::topLeftSixthPortrait},
          {{448, 981, 438, 480}, S::topRightSixthPortrait},
          {{10, 500, 438, 480}, S::leftCenterSixthPortrait},
          {{448, 500, 438, 480}, S::rightCenterSixthPortrait},
          {{10, 20, 438, 480}, S::bottomLeftSixthPortrait},
          {{449, 20, 438, 480}, S::bottomRightSixthPortrait},
          {{10, 981, 438, 480}, S::topLeftSixthPortrait}}},
        {"top right, portrait",
         A::topRightSixth,
         cycle,
         kPort,
         {{{448, 981, 438, 480}, S::topRightSixthPortrait},
          {{10, 981, 438, 480}, S::topLeftSixthPortrait},
          {{449, 20, 438, 480}, S::bottomRightSixthPortrait},
          {{10, 20, 438, 480}, S::bottomLeftSixthPortrait},
          {{448, 500, 438, 480}, S::rightCenterSixthPortrait},
          {{10, 500, 438, 480}, S::leftCenterSixthPortrait},
          {{448, 981, 438, 480}, S::topRightSixthPortrait}}},
        {"top centre, landscape: right two-sixths, then left",
         A::topCenterSixth,
         cycle,
         kLand,
         {{{480, 438, 480, 437}, S::topCenterSixthLandscape},
          {{480, 438, 960, 437}, S::topRightTwoSixthsLandscape},
          {{0, 438, 960, 437}, S::topLeftTwoSixthsLandscape},
          {{480, 438, 480, 437}, S::topCenterSixthLandscape}}},
        {"bottom centre, landscape",
         A::bottomCenterSixth,
         across,
         kLand,
         {{{480, 0, 480, 437}, S::bottomCenterSixthLandscape},
          {{480, 0, 960, 437}, S::bottomRightTwoSixthsLandscape},
          {{0, 0, 960, 437}, S::bottomLeftTwoSixthsLandscape},
          {{480, 0, 480, 437}, S::bottomCenterSixthLandscape}}},
        {"top centre, portrait: lower two-sixths, then upper",
         A::topCenterSixth,
         cycle,
         kPort,
         {{{10, 500, 438, 480}, S::leftCenterSixthPortrait},
          {{10, 20, 438, 960}, S::bottomLeftTwoSixthsPortrait},
          {{10, 501, 438, 960}, S::topLeftTwoSixthsPortrait},
          {{10, 500, 438, 480}, S::leftCenterSixthPortrait}}},
        {"bottom centre, portrait",
         A::bottomCenterSixth,
         cycle,
         kPort,
         {{{448, 500, 438, 480}, S::rightCenterSixthPortrait},
          {{449, 20, 438, 960}, S::bottomRightTwoSixthsPortrait},
          {{449, 501, 438, 960}, S::topRightTwoSixthsPortrait},
          {{448, 500, 438, 480}, S::rightCenterSixthPortrait}}},
    });
}

TEST(SnapFractionsTest, OffRepeatsTheFirstPress) {
    for (int n = 0; n <= A::bottomRightSixth; ++n) {
        const A action = static_cast<A::Value>(n);
        SCOPED_TRACE(action.rawValue());
        const Desk desk = deskOf(kLand, RepeatMode::off);
        Presser presser{desk, kWindow, std::nullopt};
        const auto first = presser.press(action);
        ASSERT_TRUE(first);
        EXPECT_EQ(presser.press(action), first);
        EXPECT_EQ(presser.press(action), first);
    }
}

TEST(SnapFractionsTest, LastRecordsOfOtherActions) {
    const Desk desk = deskOf(kLand);
    struct Case {
        const char* name;
        A::Value action;
        SnapRecord last;
        Placed expected;
    };
    const Case cases[] = {
        {"two-thirds after any action left at the left two-thirds",
         A::firstTwoThirds,
         {A::maximize, S::leftTwoThirds, {0, 0, 960, 875}, 1},
         {{480, 0, 960, 875}, A::firstTwoThirds, S::rightTwoThirds, 0}},
        {"three-fourths after a portrait first three-fourths",
         A::firstThreeFourths,
         {A::firstThreeFourths, S::topThreeFourths, {0, 0, 1080, 875}, 1},
         {{360, 0, 1080, 875}, A::firstThreeFourths, S::rightThreeFourths, 0}},
        {"top left sixth continues from its own sixth of another action",
         A::topLeftSixth,
         {A::maximize, S::topLeftSixthLandscape, {0, 438, 480, 437}, 1},
         {{480, 438, 480, 437}, A::topLeftSixth, S::topCenterSixthLandscape, 0}},
        {"a corner sixth ignores another corner's sixth of another action",
         A::topLeftSixth,
         {A::topRightSixth, S::topRightSixthLandscape, {960, 438, 480, 437}, 1},
         {{0, 438, 480, 437}, A::topLeftSixth, S::topLeftSixthLandscape, 0}},
        {"a corner sixth with an unlisted last sub starts at its own position",
         A::bottomRightSixth,
         {A::bottomRightSixth, S::topLeftTwoSixthsLandscape, {0, 438, 960, 437}, 1},
         {{960, 0, 480, 437}, A::bottomRightSixth, S::bottomRightSixthLandscape, 0}},
        {"a portrait sixth on a landscape area is placed landscape",
         A::topLeftSixth,
         {A::topLeftSixth, S::topLeftSixthPortrait, {0, 0, 100, 100}, 1},
         {{960, 438, 480, 437}, A::topLeftSixth, S::topRightSixthLandscape, 0}},
        {"first third at the first third a last-third cycle reached",
         A::firstThird,
         {A::lastThird, S::leftThird, {0, 0, 480, 875}, 3},
         {{480, 0, 480, 875}, A::firstThird, S::centerVerticalThird, 0}},
        {"last third at the last third a first-third cycle reached",
         A::lastThird,
         {A::firstThird, S::rightThird, {960, 0, 480, 875}, 3},
         {{480, 0, 480, 875}, A::lastThird, S::centerVerticalThird, 0}},
        {"a centre third of another action does not step the first third",
         A::firstThird,
         {A::centerThird, S::centerVerticalThird, {480, 0, 480, 875}, 1},
         {{0, 0, 480, 875}, A::firstThird, S::leftThird, 0}},
        {"a portrait first third counts on a landscape area",
         A::firstThird,
         {A::firstThird, S::topThird, {0, 583, 1440, 291}, 1},
         {{480, 0, 480, 875}, A::firstThird, S::centerVerticalThird, 0}},
        {"first fourth after a last fourth at the first fourth",
         A::firstFourth,
         {A::lastFourth, S::leftFourth, {0, 0, 360, 875}, 4},
         {{360, 0, 360, 875}, A::firstFourth, S::centerLeftFourth, 0}},
        {"last fourth after a first fourth at the last fourth",
         A::lastFourth,
         {A::firstFourth, S::rightFourth, {1080, 0, 360, 875}, 4},
         {{720, 0, 360, 875}, A::lastFourth, S::centerRightFourth, 0}},
        // The follow-up of the inner fourths is named by the last sub-action alone.
        {"second fourth after its portrait form on a landscape area",
         A::secondFourth,
         {A::secondFourth, S::centerTopFourth, {0, 438, 1440, 218}, 1},
         {{0, 0, 1440, 656}, A::secondFourth, S::bottomThreeFourths, 0}},
        {"centre half shares restart after another action",
         A::centerHalf,
         {A::leftHalf, std::nullopt, {0, 0, 720, 875}, 1},
         {{360, 0, 720, 875}, A::centerHalf, S::centerVerticalHalf, 0}},
        {"a half with the count of another action starts at a half",
         A::leftHalf,
         {A::rightHalf, std::nullopt, {720, 0, 720, 875}, 1},
         {{0, 0, 720, 875}, A::leftHalf, std::nullopt, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placed(desk.calculate(c.action, c.last.rect, c.last)), c.expected);
    }
}

// Across displays: A, B and C with reading order C, A, B.
struct AcrossWalk {
    const char* name;
    A::Value action;
    RepeatMode::Value mode;
    std::vector<Placed> presses;
};

TEST(SnapFractionsTest, HalvesGoAcrossDisplays) {
    const auto across = RepeatMode::acrossDisplays;
    const auto both = RepeatMode::acrossAndCycle;
    const std::vector<AcrossWalk> walks = {
        {"right half across displays wraps from B to C",
         A::rightHalf,
         across,
         {{{720, 0, 720, 875}, A::rightHalf, {}, 0},
          {{1440, 0, 960, 1055}, A::leftHalf, {}, 1},
          {{2400, 0, 960, 1055}, A::rightHalf, {}, 1},
          {{-1000, 100, 500, 700}, A::leftHalf, {}, 2},
          {{-500, 100, 500, 700}, A::rightHalf, {}, 2},
          {{0, 0, 720, 875}, A::leftHalf, {}, 0}}},
        {"right half under both cycles on B instead of going to C",
         A::rightHalf,
         both,
         {{{720, 0, 720, 875}, A::rightHalf, {}, 0},
          {{1440, 0, 960, 1055}, A::leftHalf, {}, 1},
          {{2400, 0, 960, 1055}, A::rightHalf, {}, 1},
          {{2080, 0, 1280, 1055}, A::rightHalf, {}, 1},
          {{2720, 0, 640, 1055}, A::rightHalf, {}, 1},
          {{2400, 0, 960, 1055}, A::rightHalf, {}, 1}}},
        {"left half across displays wraps from C to B",
         A::leftHalf,
         across,
         {{{0, 0, 720, 875}, A::leftHalf, {}, 0},
          {{-500, 100, 500, 700}, A::rightHalf, {}, 2},
          {{-1000, 100, 500, 700}, A::leftHalf, {}, 2},
          {{2400, 0, 960, 1055}, A::rightHalf, {}, 1}}},
        {"left half under both cycles on C",
         A::leftHalf,
         both,
         {{{0, 0, 720, 875}, A::leftHalf, {}, 0},
          {{-500, 100, 500, 700}, A::rightHalf, {}, 2},
          {{-1000, 100, 500, 700}, A::leftHalf, {}, 2},
          {{-1000, 100, 666, 700}, A::leftHalf, {}, 2}}},
        {"thirds still step across displays",
         A::firstThird,
         across,
         {{{0, 0, 480, 875}, A::firstThird, S::leftThird, 0},
          {{480, 0, 480, 875}, A::firstThird, S::centerVerticalThird, 0}}},
        {"off keeps the half",
         A::rightHalf,
         RepeatMode::off,
         {{{720, 0, 720, 875}, A::rightHalf, {}, 0}, {{720, 0, 720, 875}, A::rightHalf, {}, 0}}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.name);
        Desk desk;
        desk.screens = threeScreens();
        desk.settings.repeatMode = w.mode;
        Presser presser{desk, {100, 100, 501, 401}, std::nullopt};
        for (std::size_t i = 0; i < w.presses.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            const auto result = presser.press(w.action);
            EXPECT_EQ(placed(result), w.presses[i]);
            if (result) {
                EXPECT_EQ(result->bounds, desk.screens[result->screenIndex].usableArea());
            }
        }
    }
}

TEST(SnapFractionsTest, HalvesOnOneScreenUnderTheAcrossModes) {
    struct Case {
        RepeatMode::Value mode;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {RepeatMode::acrossDisplays, {720, 720, 720}},
        {RepeatMode::acrossAndCycle, {720, 960, 480, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RepeatMode(c.mode).rawValue());
        const Desk desk = deskOf(kLand, c.mode);
        Presser presser{desk, kWindow, std::nullopt};
        for (double width : c.widths) {
            EXPECT_EQ(presser.press(A::leftHalf)->rect, Rect(0, 0, width, 875));
        }
    }
}

TEST(SnapFractionsTest, TwoScreensJumpToTheOther) {
    Desk desk;
    desk.screens = {testing_support::makeScreen("A", {0, 0, 1440, 900}, {0, 0, 1440, 875}),
                    testing_support::makeScreen("B", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055})};
    desk.settings.repeatMode = RepeatMode::acrossAndCycle;
    Presser presser{desk, kWindow, std::nullopt};
    presser.press(A::rightHalf);
    EXPECT_EQ(placed(presser.press(A::rightHalf)),
              (Placed{{1440, 0, 960, 1055}, A::leftHalf, {}, 1}));
    presser.press(A::rightHalf);
    // B is last in reading order: the next display would wrap to A, so the size cycles.
    EXPECT_EQ(placed(presser.press(A::rightHalf)),
              (Placed{{2080, 0, 1280, 1055}, A::rightHalf, {}, 1}));
}

}  // namespace
}  // namespace kesta
