#include "gestures/picker_grid.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;

GridSelection sel(int c0, int r0, int c1, int r1) {
    return {{c0, r0}, {c1, r1}};
}

TEST(PickerGridTest, ReadsTheStoredText) {
    struct Case {
        std::string text;
        std::optional<PickerGrid> grid;
    };
    const PickerGrid sixByFour{6, 4};
    const Case cases[] = {
        {"6x4", sixByFour},
        {"6X4", sixByFour},
        {"6 x 4", sixByFour},
        {" 6\u00D74 ", sixByFour},
        {"+6x04", sixByFour},
        // Empty tokens are dropped and tokens that are no integer skipped.
        {"6xx4", sixByFour},
        {"x6x4", sixByFour},
        {"6xax4", sixByFour},
        {"1x24", PickerGrid{1, 24}},
        {"24X1", PickerGrid{24, 1}},
        {"6x4x2", std::nullopt},
        {"0x4", std::nullopt},
        {"25x4", std::nullopt},
        {"6x", std::nullopt},
        {"6x-3", std::nullopt},
        // A tab is not a blank: the token holding it is no integer.
        {"6\tx4", std::nullopt},
        {"6", std::nullopt},
        {"", std::nullopt},
        {"\u00D7", std::nullopt},
        {"99999999999999999999x4", std::nullopt},
        {"6x+", std::nullopt},
        {"6.0x4", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(PickerGrid::fromStorageText(c.text), c.grid);
    }
}

TEST(PickerGridTest, TextFormReadsBackWhatItWrites) {
    for (int columns = 1; columns <= 24; ++columns) {
        for (int rows = 1; rows <= 24; ++rows) {
            const PickerGrid grid{columns, rows};
            ASSERT_EQ(PickerGrid::fromStorageText(grid.storageText()), grid) << grid;
        }
    }
    EXPECT_EQ(PickerGrid::defaultGrid.storageText(), "6x4");
    EXPECT_EQ(PickerGrid::defaultGrid.id(), "6x4");
    EXPECT_EQ(PickerGrid::defaultGrid.title(), "6 \u00D7 4");
    EXPECT_EQ((PickerGrid{12, 8}).title(), "12 \u00D7 8");
    EXPECT_EQ(PickerGrid::defaultGrid.cellCount(), 24);
}

TEST(PickerGridTest, PresetsAndClamping) {
    const auto& presets = PickerGrid::presets();
    EXPECT_EQ(std::vector<PickerGrid>(presets.begin(), presets.end()),
              (std::vector<PickerGrid>{{4, 3}, {6, 4}, {8, 6}, {12, 8}}));
    EXPECT_EQ((PickerGrid{0, 30}).clamping(), (PickerGrid{1, 24}));
    EXPECT_EQ((PickerGrid{-5, 7}).clamping(), (PickerGrid{1, 7}));
}

TEST(PickerGridTest, JsonFormRefusesGridsWithoutCells) {
    EXPECT_EQ(PickerGrid::defaultGrid.toJson().dump(), R"({"columns":6,"rows":4})");
    struct Case {
        const char* text;
        std::optional<PickerGrid> grid;
    };
    const Case cases[] = {
        {R"({"columns":6,"rows":4})", PickerGrid{6, 4}},
        {R"({"rows":4,"columns":6,"other":true})", PickerGrid{6, 4}},
        // No range check beyond that: large grids are oriented and clamped later.
        {R"({"columns":30,"rows":2})", PickerGrid{30, 2}},
        {R"({"columns":0,"rows":4})", std::nullopt},
        {R"({"columns":6,"rows":0})", std::nullopt},
        {R"({"columns":-6,"rows":4})", std::nullopt},
        {R"({"columns":6,"rows":-1})", std::nullopt},
        {R"({"columns":6})", std::nullopt},
        {R"({"columns":"6","rows":4})", std::nullopt},
        {R"({"columns":6.5,"rows":4})", std::nullopt},
        {R"({"columns":18446744073709551615,"rows":4})", std::nullopt},
        {R"({"columns":4294967296,"rows":4})", std::nullopt},
        {R"([6,4])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PickerGrid::fromJson(nlohmann::ordered_json::parse(c.text)), c.grid);
    }
}

TEST(PickerGridTest, OrientationSwapsOnPortraitAreas) {
    const Rect landscape{0, 0, 1440, 900};
    const Rect portrait{0, 0, 900, 1440};
    const Rect square{0, 0, 1000, 1000};
    EXPECT_EQ((PickerGrid{6, 4}).oriented(portrait), (PickerGrid{4, 6}));
    EXPECT_EQ((PickerGrid{6, 4}).oriented(landscape), (PickerGrid{6, 4}));
    EXPECT_EQ((PickerGrid{6, 4}).oriented(square), (PickerGrid{6, 4}));
    EXPECT_EQ((PickerGrid{30, 2}).oriented(portrait), (PickerGrid{2, 24}));
    EXPECT_EQ((PickerGrid{30, 2}).oriented(landscape), (PickerGrid{30, 2}));
}

TEST(SizeGridTest, GridLinesFallOnWholePointsAndOuterEdgesStay) {
    struct Case {
        const char* name;
        GridSelection selection;
        int columns, rows;
        Rect area;
        Rect expected;
    };
    const Rect thousand{0, 0, 1000, 600};
    const Case cases[] = {
        {"first of three columns", sel(0, 0, 0, 0), 3, 1, thousand, {0, 0, 333, 600}},
        {"middle column", sel(1, 0, 1, 0), 3, 1, thousand, {333, 0, 334, 600}},
        {"last column ends at the edge", sel(2, 0, 2, 0), 3, 1, thousand, {667, 0, 333, 600}},
        {"last column of an area ending between points",
         sel(2, 0, 2, 0),
         3,
         1,
         {0, 0, 1000.5, 600},
         {667, 0, 333.5, 600}},
        {"corners in either order", sel(2, 0, 1, 0), 3, 1, thousand, {333, 0, 667, 600}},
        // Row lines are measured from the area's bottom edge and taken from the top.
        {"top row", sel(0, 0, 0, 0), 1, 4, {0, 100, 900, 601}, {0, 551, 900, 150}},
        {"second row", sel(0, 1, 0, 1), 1, 4, {0, 100, 900, 601}, {0, 400, 900, 151}},
        {"bottom row", sel(0, 3, 0, 3), 1, 4, {0, 100, 900, 601}, {0, 100, 900, 150}},
        {"whole grid", GridSelection::whole(6, 4), 6, 4, {10, 20, 1430, 855}, {10, 20, 1430, 855}},
        {"selection outside the grid is clamped",
         sel(-3, -1, 9, 9),
         6,
         4,
         {0, 0, 1200, 800},
         {0, 0, 1200, 800}},
        {"grid without cells measures nothing", sel(0, 0, 0, 0), 0, 0, thousand, {0, 600, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeGrid::cellsRect(c.selection, c.columns, c.rows, c.area), c.expected);
    }
}

TEST(SizeGridTest, CellUnderAPosition) {
    const Rect area{0, 0, 1200, 800};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SizeGrid::cellAt(6, 4, 0, 0), (GridCell{0, 0}));
    EXPECT_EQ(SizeGrid::cellAt(6, 4, 1, 1), (GridCell{5, 3}));
    EXPECT_EQ(SizeGrid::cellAt(6, 4, 0.5, 0.5), (GridCell{3, 2}));
    EXPECT_EQ(SizeGrid::cellAt(6, 4, -0.2, 1.7), (GridCell{0, 3}));
    EXPECT_EQ(SizeGrid::cellAt(6, 4, nan, nan), (GridCell{0, 0}));
    EXPECT_EQ(SizeGrid::cellAtPoint(6, 4, Point{0, 800}, area), (GridCell{0, 0}));
    EXPECT_EQ(SizeGrid::cellAtPoint(6, 4, Point{1199, 1}, area), (GridCell{5, 3}));
    EXPECT_EQ(SizeGrid::cellAtPoint(6, 4, Point{450, 590}, area), (GridCell{2, 1}));
    EXPECT_EQ(SizeGrid::cellAtPoint(6, 4, Point{450, 590}, Rect{0, 0, 0, 800}), (GridCell{0, 0}));
}

TEST(GridSelectionTest, CoveringAWindow) {
    struct Case {
        const char* name;
        int columns, rows;
        Rect window;
        Rect area;
        GridSelection expected;
    };
    const Rect area{0, 0, 1200, 800};
    const Case cases[] = {
        {"left half", 6, 4, {0, 0, 600, 800}, area, sel(0, 0, 2, 3)},
        {"top right cell", 6, 4, {1000, 600, 200, 200}, area, sel(5, 0, 5, 0)},
        {"narrower than half a cell", 6, 4, {410, 300, 50, 100}, area, sel(2, 2, 2, 2)},
        // Edges between grid lines go to the nearest line: floor or ceil would each take
        // another cell on at least one side.
        {"off the lines, nearest below", 6, 4, {90, 290, 320, 230}, area, sel(0, 1, 1, 2)},
        {"off the lines, nearest above", 6, 4, {130, 70, 260, 460}, area, sel(1, 1, 1, 3)},
        {"larger than the area", 6, 4, {-100, -100, 1400, 1000}, area, sel(0, 0, 5, 3)},
        {"far away", 6, 4, {1e300, -1e300, 10, 10}, area, sel(5, 3, 5, 3)},
        {"null window", 6, 4, Rect::null(), area, sel(0, 0, 0, 0)},
        {"empty area", 6, 4, {0, 0, 600, 800}, {0, 0, 0, 800}, sel(0, 0, 0, 0)},
        {"grid without cells", 0, 4, {0, 0, 600, 800}, area, sel(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GridSelection::covering(c.columns, c.rows, c.window, c.area), c.expected);
    }
}

TEST(GridSelectionTest, ArrowKeysMoveAndExtend) {
    struct Case {
        const char* name;
        GridSelection start;
        GridKey key;
        bool shift;
        GridSelection expected;
    };
    const Case cases[] = {
        {"left at the left edge stays", sel(0, 1, 2, 2), GridKey::left, false, sel(0, 1, 2, 2)},
        {"right slides one cell", sel(1, 1, 2, 2), GridKey::right, false, sel(2, 1, 3, 2)},
        {"right at the right edge stays", sel(3, 0, 5, 0), GridKey::right, false, sel(3, 0, 5, 0)},
        {"up slides", sel(1, 1, 1, 2), GridKey::up, false, sel(1, 0, 1, 1)},
        {"up at the top stays", sel(1, 0, 1, 2), GridKey::up, false, sel(1, 0, 1, 2)},
        {"down at the bottom stays", sel(1, 2, 1, 3), GridKey::down, false, sel(1, 2, 1, 3)},
        {"reversed corners slide together", sel(3, 2, 1, 1), GridKey::left, false, sel(2, 2, 0, 1)},
        {"shift left shrinks from the right", sel(1, 1, 3, 1), GridKey::left, true,
         sel(1, 1, 2, 1)},
        {"shift left at column 0 stays", sel(2, 1, 0, 1), GridKey::left, true, sel(2, 1, 0, 1)},
        {"shift left crosses the anchor", sel(2, 1, 2, 1), GridKey::left, true, sel(2, 1, 1, 1)},
        {"shift down grows", sel(0, 0, 0, 0), GridKey::down, true, sel(0, 0, 0, 1)},
        {"shift down at the bottom stays", sel(0, 0, 0, 3), GridKey::down, true, sel(0, 0, 0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GridSelection got =
            c.shift ? c.start.extended(c.key, 6, 4) : c.start.moved(c.key, 6, 4);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(GridSelectionTest, DerivedValues) {
    const GridSelection s = sel(4, 3, 2, 2);
    EXPECT_EQ(s.minColumn(), 2);
    EXPECT_EQ(s.maxColumn(), 4);
    EXPECT_EQ(s.width(), 3);
    EXPECT_EQ(s.height(), 2);
    EXPECT_EQ(s.sizeText(), "3 \u00D7 2");
    EXPECT_TRUE(s.contains({3, 2}));
    EXPECT_FALSE(s.contains({1, 2}));
    EXPECT_FALSE(s.contains({3, 4}));
    EXPECT_EQ(GridSelection::single({2, 1}), sel(2, 1, 2, 1));
    EXPECT_EQ(GridSelection::whole(6, 4), sel(0, 0, 5, 3));
    EXPECT_EQ(sel(-1, 7, 9, -2).clamped(6, 4), sel(0, 3, 5, 0));
}

TEST(GridKeyTest, StepsAndRawValues) {
    struct Case {
        GridKey key;
        const char* raw;
        int columnStep, rowStep;
    };
    const Case cases[] = {{GridKey::left, "left", -1, 0},
                          {GridKey::right, "right", 1, 0},
                          {GridKey::up, "up", 0, -1},
                          {GridKey::down, "down", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(c.key.rawValue(), c.raw);
        EXPECT_EQ(GridKey::parse(c.raw), c.key);
        EXPECT_EQ(c.key.columnStep(), c.columnStep);
        EXPECT_EQ(c.key.rowStep(), c.rowStep);
    }
    EXPECT_EQ(GridKey::parse("Left"), std::nullopt);
}

TEST(SizeGridTest, CandidatesAreTheFirstThirtyActions) {
    const auto candidates = SizeGrid::candidateActions();
    ASSERT_EQ(candidates.size(), 30u);
    EXPECT_EQ(candidates.front(), WindowAction::leftHalf);
    EXPECT_EQ(candidates.back(), WindowAction::almostMaximize);
}

}  // namespace
}  // namespace kesta
