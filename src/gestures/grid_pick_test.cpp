#include <gtest/gtest.h>

#include "geometry/snap_calculator.h"
#include "gestures/picker_grid.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::Size;

SnapScreen areaScreen(const Rect& area) {
    return SnapScreen{"screen", area, area, std::nullopt, std::nullopt, std::nullopt};
}

GridSelection sel(int c0, int r0, int c1, int r1) {
    return {{c0, r0}, {c1, r1}};
}

// One 1200 × 800 screen under a 6 × 4 grid: cells of 200 × 200.
class GridPickTest : public ::testing::Test {
  protected:
    std::vector<SnapScreen> screens{areaScreen({0, 0, 1200, 800})};
    PickerGrid grid{6, 4};
    Rect window{100, 100, 500, 400};

    SnapSettings settings(double gap) const {
        return SnapSettings{gap, RepeatMode::cycleSizes, 0.9, 30};
    }

    std::optional<GridPick> pick(const GridSelection& s, double gap,
                                 std::optional<SizeLimits> limits = std::nullopt,
                                 bool resizable = true, int screenIndex = 0) const {
        return grid.pick(s, window, settings(gap), screens, screenIndex, limits, resizable);
    }

    GridPick cellPick(const GridSelection& s, Rect rect, Rect calculated) const {
        return GridPick{s,
                        rect,
                        calculated,
                        std::nullopt,
                        std::nullopt,
                        s.sizeText(),
                        0,
                        screens[0].usableArea()};
    }
};

TEST_F(GridPickTest, CellsOfAnActionBecomeThatAction) {
    const Rect leftHalf{0, 0, 600, 800};
    const GridSelection start = GridSelection::covering(6, 4, leftHalf, screens[0].usableArea());
    ASSERT_EQ(start, sel(0, 0, 2, 3));

    for (double gap : {0.0, 8.0}) {
        SCOPED_TRACE(testing::Message() << "gap " << gap);
        auto expected = SnapCalculator::calculate(
            SnapRequest{WindowAction::leftHalf, window, screens, 0, std::nullopt, std::nullopt,
                        std::nullopt, true, settings(gap)});
        ASSERT_TRUE(expected);
        if (gap == 0) {
            ASSERT_EQ(expected->calculated, leftHalf);
        }
        EXPECT_EQ(
            pick(start, gap),
            (GridPick{start, expected->rect, expected->calculated, WindowAction::leftHalf,
                      expected->subAction, std::string(expected->title()), 0, expected->bounds}));
    }
}

TEST_F(GridPickTest, WholeGridIsMaximise) {
    auto picked = pick(GridSelection::whole(6, 4), 0);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->action, WindowAction::maximize);
    EXPECT_EQ(picked->rect, (Rect{0, 0, 1200, 800}));
}

TEST_F(GridPickTest, CellPicksKeepGapsBetweenNeighbours) {
    struct Case {
        const char* name;
        GridSelection selection;
        double gap;
        Rect cells;
        Rect expected;
    };
    const Case cases[] = {
        {"one corner cell, no gap", sel(0, 0, 0, 0), 0, {0, 600, 200, 200}, {0, 600, 200, 200}},
        // A whole gap at the area's border, half a gap at a neighbouring cell.
        {"one corner cell with a gap", sel(0, 0, 0, 0), 8, {0, 600, 200, 200}, {8, 604, 188, 188}},
        {"middle cells with a gap", sel(2, 1, 3, 2), 8, {400, 200, 400, 400}, {404, 204, 392, 392}},
        {"bottom right cell with a gap",
         sel(5, 3, 5, 3),
         8,
         {1000, 0, 200, 200},
         {1004, 8, 188, 188}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picked = pick(c.selection, c.gap);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->title, c.selection.sizeText());
        EXPECT_EQ(*picked, cellPick(c.selection, c.expected, c.expected));
    }
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0)->title, "1 \u00D7 1");
}

TEST_F(GridPickTest, TinyCellsKeepTheirSpanWhenTheGapDoesNotFit) {
    grid = PickerGrid{24, 24};
    // The top-left cell is 50 × 33. Across, two gaps of 24 less half a gap back leave 14
    // points; down they would leave -3, so the rows keep the cell's own span.
    ASSERT_EQ(SizeGrid::cellsRect(sel(0, 0, 0, 0), 24, 24, screens[0].usableArea()),
              (Rect{0, 767, 50, 33}));
    const Rect expected{24, 767, 14, 33};
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 24), cellPick(sel(0, 0, 0, 0), expected, expected));
}

// The first candidate that matches the cells decides: when its real request (with the gap)
// gives nothing, later candidates that match as well are not tried. With a share of 1,
// almost maximise covers the whole area as maximise does, but comes after it and takes no
// gap, so trying on would pick it.
TEST_F(GridPickTest, TheSearchEndsAtItsFirstMatch) {
    const GridSelection whole = sel(0, 0, 5, 3);
    SnapSettings s = settings(700);  // more than the area is high
    s.almostMaximizeShare = 1;
    const auto picked = grid.pick(whole, window, s, screens, 0, std::nullopt, true);
    const Rect area{0, 0, 1200, 800};
    EXPECT_EQ(picked, cellPick(whole, area, area));

    s.gap = 0;
    const auto maximised = grid.pick(whole, window, s, screens, 0, std::nullopt, true);
    ASSERT_TRUE(maximised);
    EXPECT_EQ(maximised->action, WindowAction::maximize);
}

TEST_F(GridPickTest, FixedSizeWindowsAreCentredAndKeptOnTheArea) {
    struct Case {
        const char* name;
        GridSelection selection;
        double gap;
        Rect window;
        Rect expected;
    };
    const Case cases[] = {
        {"centred on the cell", sel(2, 1, 2, 1), 0, {0, 0, 300, 300}, {350, 350, 300, 300}},
        // Offsets of -50.5 round away from zero.
        {"odd difference rounds away from zero",
         sel(2, 1, 2, 1),
         0,
         {0, 0, 301, 301},
         {349, 349, 301, 301}},
        {"within half a point takes the cells' size",
         sel(2, 1, 2, 1),
         0,
         {0, 0, 200.4, 199.6},
         {400, 400, 200, 200}},
        // Past the right edge: back until one gap inside it.
        {"pushed back from the right edge",
         sel(5, 1, 5, 1),
         8,
         {0, 0, 301, 301},
         {891, 349, 301, 301}},
        {"moved onto the left edge", sel(0, 1, 0, 1), 8, {0, 0, 301, 301}, {0, 349, 301, 301}},
        {"pushed down from the top edge",
         sel(2, 0, 2, 0),
         8,
         {0, 0, 301, 301},
         {349, 491, 301, 301}},
        {"wider than the area stays on its left edge",
         sel(5, 1, 5, 1),
         0,
         {0, 0, 1500, 200},
         {0, 400, 1500, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = c.window;
        auto picked = pick(c.selection, c.gap, std::nullopt, false);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->rect, c.expected);
        EXPECT_EQ(picked->action, std::nullopt);
    }
}

TEST_F(GridPickTest, SizeLimitsRaiseAndLower) {
    struct Case {
        const char* name;
        SizeLimits limits;
        Rect expected;
    };
    const Case cases[] = {
        {"minimum larger than the cell",
         SizeLimits{{300, 250}, std::nullopt},
         {350, 375, 300, 250}},
        // A maximum of 0 is no bound on that axis.
        {"maximum of zero on one axis", SizeLimits{{300, 0}, Size{0, 150}}, {350, 425, 300, 150}},
        {"fixed smaller size", SizeLimits{{120, 120}, Size{120, 120}}, {440, 440, 120, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picked = pick(sel(2, 1, 2, 1), 0, c.limits);
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->rect, c.expected);
        EXPECT_EQ(picked->calculated, (Rect{400, 400, 200, 200}));
    }
}

TEST_F(GridPickTest, PortraitScreensTurnTheGrid) {
    screens = {areaScreen({0, 0, 800, 1200})};
    // 6 × 4 becomes 4 × 6: column 5 is clamped to 3.
    auto picked = pick(sel(5, 0, 5, 0), 0);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->selection, sel(3, 0, 3, 0));
    EXPECT_EQ(picked->calculated, (Rect{600, 1000, 200, 200}));
}

TEST_F(GridPickTest, StripsAreLeftOutOfTheArea) {
    screens[0].todo = TodoStrip{TodoStrip::Side::right, 300};
    auto picked = pick(sel(0, 0, 0, 0), 0);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->bounds, (Rect{0, 0, 900, 800}));
    EXPECT_EQ(picked->calculated, (Rect{0, 600, 150, 200}));
}

TEST_F(GridPickTest, NothingToPickOutsideTheListOrWithoutCells) {
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0, std::nullopt, true, 1), std::nullopt);
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0, std::nullopt, true, -1), std::nullopt);
    grid = PickerGrid{0, 4};
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0), std::nullopt);
    grid = PickerGrid{6, -2};
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0), std::nullopt);
    screens.clear();
    grid = PickerGrid{6, 4};
    EXPECT_EQ(pick(sel(0, 0, 0, 0), 0), std::nullopt);
}

}  // namespace
}  // namespace kesta
