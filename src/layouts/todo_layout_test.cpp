#include "layouts/todo_layout.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;
using Side = TodoStrip::Side;

// A 1440 × 900 screen with no Tessel bar or Stage Manager strip unless a case adds one.
SnapScreen stripScreen(std::optional<TodoStrip> strip) {
    const Rect frame{0, 0, 1440, 900};
    return SnapScreen{"screen", frame, frame, std::nullopt, std::nullopt, strip};
}

TEST(TodoLayoutTest, StripRectangles) {
    struct Case {
        const char* name;
        SnapScreen screen;
        double gap;
        std::optional<Rect> expected;
    };
    SnapScreen withStage = stripScreen(TodoStrip{Side::left, 400});
    withStage.stage = StageStrip{StageStrip::Side::left, 190};
    SnapScreen withTessel = stripScreen(TodoStrip{Side::right, 400});
    withTessel.tessel = TesselStrip{TesselStrip::Edge::bottom, 60};
    SnapScreen narrowVisible = stripScreen(TodoStrip{Side::right, 0.25});
    narrowVisible.visibleFrame = Rect{0, 0, 1000, 875};

    const Case cases[] = {
        {"right, 400 points, no gap", stripScreen(TodoStrip{Side::right, 400}), 0,
         Rect{1040, 0, 400, 900}},
        {"a quarter of the visible width", stripScreen(TodoStrip{Side::right, 0.25}), 0,
         Rect{1080, 0, 360, 900}},
        // 479.952 rounds to 480.
        {"a share that rounds", stripScreen(TodoStrip{Side::left, 0.3333}), 0,
         Rect{0, 0, 480, 900}},
        {"capped at half the visible width", stripScreen(TodoStrip{Side::right, 2000}), 0,
         Rect{720, 0, 720, 900}},
        {"a share of 100 % is capped too", stripScreen(TodoStrip{Side::left, 1}), 0,
         Rect{0, 0, 720, 900}},
        {"no width", stripScreen(TodoStrip{Side::right, 0}), 0, std::nullopt},
        {"negative width", stripScreen(TodoStrip{Side::right, -50}), 0, std::nullopt},
        {"no strip on the screen", stripScreen(std::nullopt), 0, std::nullopt},
        {"right with a gap", stripScreen(TodoStrip{Side::right, 400}), 10,
         Rect{1045, 10, 385, 880}},
        {"left with a gap", stripScreen(TodoStrip{Side::left, 400}), 10, Rect{10, 10, 385, 880}},
        {"negative gap is no gap", stripScreen(TodoStrip{Side::left, 400}), -4,
         Rect{0, 0, 400, 900}},
        {"beside the Stage Manager strip", withStage, 0, Rect{190, 0, 400, 900}},
        {"above the Tessel bar", withTessel, 0, Rect{1040, 60, 400, 840}},
        {"share of the visible frame, placed in the area", narrowVisible, 0,
         Rect{750, 0, 250, 875}},
        {"a gap that leaves nothing", stripScreen(TodoStrip{Side::right, 12}), 10, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TodoLayout::stripRect(c.screen, c.gap), c.expected);
    }
}

TEST(TodoLayoutTest, WindowsMovedOutOfTheStrip) {
    struct Case {
        const char* name;
        Rect window;
        Side side;
        Rect free;
        double gap;
        std::optional<Rect> expected;
    };
    // A right strip of 400 leaves x 0 to 1040; a left one x 400 to 1440.
    const Rect freeOfRight{0, 0, 1040, 900};
    const Rect freeOfLeft{400, 0, 1040, 900};
    const Case cases[] = {
        {"right: shifted left by its overlap",
         {900, 100, 300, 500},
         Side::right,
         freeOfRight,
         10,
         Rect{735, 100, 300, 500}},
        {"right: wider than the free area is cut",
         {0, 100, 1300, 500},
         Side::right,
         freeOfRight,
         10,
         Rect{0, 100, 1035, 500}},
        {"right: starting left of the free area keeps its x",
         {-100, 100, 1300, 500},
         Side::right,
         freeOfRight,
         10,
         Rect{-100, 100, 1135, 500}},
        {"right: exactly at the edge is clear",
         {100, 100, 935, 500},
         Side::right,
         freeOfRight,
         10,
         std::nullopt},
        {"right: half a point over",
         {100, 100, 935.5, 500},
         Side::right,
         freeOfRight,
         10,
         Rect{99.5, 100, 935.5, 500}},
        {"right: no gap",
         {900, 100, 300, 500},
         Side::right,
         freeOfRight,
         0,
         Rect{740, 100, 300, 500}},
        {"left: shifted right",
         {300, 100, 500, 500},
         Side::left,
         freeOfLeft,
         10,
         Rect{405, 100, 500, 500}},
        {"left: wider than the free area is moved back and cut",
         {100, 100, 2000, 500},
         Side::left,
         freeOfLeft,
         10,
         Rect{405, 100, 1035, 500}},
        {"left: exactly at the edge is clear",
         {405, 100, 500, 500},
         Side::left,
         freeOfLeft,
         10,
         std::nullopt},
        {"left: a free area narrower than a gap leaves nothing",
         {300, 100, 500, 500},
         Side::left,
         {400, 0, 4, 900},
         10,
         std::nullopt},
        {"right: a free area narrower than a gap leaves nothing",
         {0, 100, 500, 500},
         Side::right,
         {0, 0, 4, 900},
         10,
         std::nullopt},
        {"height and vertical position never change",
         {1000, -300, 200, 5000},
         Side::right,
         freeOfRight,
         10,
         Rect{835, -300, 200, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TodoLayout::movedOut(c.window, c.side, c.free, c.gap), c.expected);
    }
}

TEST(TodoLayoutTest, StripAndMovedWindowEndOneGapApart) {
    SnapScreen screen = stripScreen(TodoStrip{Side::right, 400});
    const double gap = 10;
    auto strip = TodoLayout::stripRect(screen, gap);
    ASSERT_TRUE(strip);
    auto moved = TodoLayout::movedOut({800, 100, 600, 500}, Side::right, screen.usableArea(), gap);
    ASSERT_TRUE(moved);
    EXPECT_EQ(strip->minX() - moved->maxX(), gap);
}

}  // namespace
}  // namespace kesta
