#include "geometry/snap_screen.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Rect;

SnapScreen screen(Rect frame, Rect visible) {
    SnapScreen s;
    s.id = "screen";
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}

// Builds a screen for one row of a table.
struct On {
    SnapScreen screen;
    On(Rect frame, Rect visible) : screen(kesta::screen(frame, visible)) {}
    On stage(StageStrip::Side side, double size) const {
        On o = *this;
        o.screen.stage = StageStrip{side, size};
        return o;
    }
    On tessel(TesselStrip::Edge edge, double inset) const {
        On o = *this;
        o.screen.tessel = TesselStrip{edge, inset};
        return o;
    }
    On todo(TodoStrip::Side side, double width) const {
        On o = *this;
        o.screen.todo = TodoStrip{side, width};
        return o;
    }
};

TEST(SnapScreenTest, UsableArea) {
    using Stage = StageStrip::Side;
    using Edge = TesselStrip::Edge;
    using Todo = TodoStrip::Side;
    const Rect frame{0, 0, 1440, 900};
    const Rect visible{0, 0, 1440, 875};
    const Rect small{0, 0, 1000, 700};
    const On plain{frame, visible};
    const On low{frame, {0, 4, 1440, 871}};
    struct Case {
        const char* name;
        On on;
        UsableAreaOptions options;
        Rect area;
    };
    const UsableAreaOptions stageIn{.leavesStageStripIn = true};
    const UsableAreaOptions todoIn{.leavesTodoStripIn = true};
    const Case cases[] = {
        {"no strips", plain, {}, visible},
        {"offset screen",
         On{{-1000, 100, 1000, 700}, {-1000, 100, 1000, 700}},
         {},
         {-1000, 100, 1000, 700}},
        // The Tessel bar only takes what reaches past the visible frame.
        {"tessel inside the dock's band",
         On{frame, {0, 80, 1440, 795}}.tessel(Edge::bottom, 70),
         {},
         {0, 80, 1440, 795}},
        {"tessel past the visible frame", low.tessel(Edge::bottom, 70), {}, {0, 70, 1440, 805}},
        {"tessel left", plain.tessel(Edge::left, 60), {}, {60, 0, 1380, 875}},
        {"tessel inside a left dock",
         On{frame, {80, 0, 1360, 875}}.tessel(Edge::left, 60),
         {},
         {80, 0, 1360, 875}},
        {"tessel right", plain.tessel(Edge::right, 60), {}, {0, 0, 1380, 875}},
        {"tessel partly past a right dock",
         On{frame, {0, 0, 1400, 875}}.tessel(Edge::right, 60),
         {},
         {0, 0, 1380, 875}},
        {"tessel of no inset", low.tessel(Edge::bottom, 0), {}, {0, 4, 1440, 871}},
        {"stage share", On{small, small}.stage(Stage::left, 0.1), {}, {100, 0, 900, 700}},
        {"stage points left", On{small, small}.stage(Stage::left, 190), {}, {190, 0, 810, 700}},
        {"stage points right", On{small, small}.stage(Stage::right, 190), {}, {0, 0, 810, 700}},
        {"stage left in", On{small, small}.stage(Stage::left, 0.1), stageIn, small},
        {"stage of no size", plain.stage(Stage::left, 0), {}, visible},
        // The stage share is of the area the Tessel bar left.
        {"stage share after tessel",
         On{small, small}.stage(Stage::left, 0.1).tessel(Edge::left, 100),
         {},
         {190, 0, 810, 700}},
        {"todo right share", plain.todo(Todo::right, 0.4), {}, {0, 0, 864, 875}},
        {"todo left points", plain.todo(Todo::left, 400), {}, {400, 0, 1040, 875}},
        {"todo left in", plain.todo(Todo::left, 400), todoIn, visible},
        // The Todo share is of the visible width, not of what the stage strip left.
        {"todo after stage",
         plain.stage(Stage::left, 190).todo(Todo::right, 0.5),
         {},
         {190, 0, 530, 875}},
        {"todo with stage left in",
         plain.stage(Stage::left, 190).todo(Todo::right, 0.5),
         stageIn,
         {0, 0, 720, 875}},
        {"every strip",
         low.stage(Stage::right, 190).tessel(Edge::bottom, 70).todo(Todo::left, 300),
         {},
         {300, 70, 950, 805}},
        // Odd settings never give a negative size.
        {"stage wider than the area", plain.stage(Stage::left, 2000), {}, {2000, 0, 0, 875}},
        {"tessel taller than the screen", plain.tessel(Edge::bottom, 2000), {}, {0, 2000, 1440, 0}},
        {"stage and todo over the width",
         plain.stage(Stage::right, 1000).todo(Todo::right, 0.5),
         {},
         {0, 0, 0, 875}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.on.screen.usableArea(c.options), c.area);
    }
}

TEST(SnapScreenTest, OddStripsGiveAnEmptyArea) {
    SnapScreen s = screen({0, 0, 1440, 900}, {0, 0, 1440, 875});
    s.stage = StageStrip{StageStrip::Side::left, 1500};
    EXPECT_TRUE(s.usableArea().isEmpty());
    EXPECT_FALSE(s.usableArea({.leavesStageStripIn = true}).isEmpty());
}

TEST(SnapScreenTest, Orientation) {
    EXPECT_TRUE(screen({0, 0, 1440, 900}, {}).landscape());
    EXPECT_FALSE(screen({0, 0, 900, 900}, {}).landscape());
    EXPECT_FALSE(screen({0, 0, 900, 1440}, {}).landscape());
}

TEST(SnapScreenTest, StripNames) {
    EXPECT_EQ(StageStrip::Side::parse("left"), StageStrip::Side::left);
    EXPECT_EQ(StageStrip::Side::parse("right"), StageStrip::Side::right);
    EXPECT_EQ(StageStrip::Side::parse("bottom"), std::nullopt);
    EXPECT_EQ(StageStrip::defaultSize, 190);
    ASSERT_EQ(TesselStrip::Edge::allCases().size(), 3u);
    EXPECT_EQ(TesselStrip::Edge::allCases()[0].rawValue(), "bottom");
    EXPECT_EQ(TesselStrip::Edge::allCases()[1].rawValue(), "left");
    EXPECT_EQ(TesselStrip::Edge::allCases()[2].rawValue(), "right");
    EXPECT_EQ(TesselStrip::Edge::parse("right"), TesselStrip::Edge::right);
    EXPECT_EQ(TesselStrip::Edge::parse("top"), std::nullopt);
    EXPECT_EQ(TesselStrip::Edge::parse("Bottom"), std::nullopt);
}

TEST(SnapScreenTest, EqualityCoversEveryField) {
    SnapScreen a = screen({0, 0, 1440, 900}, {0, 0, 1440, 875});
    a.stage = StageStrip{StageStrip::Side::left, 190};
    SnapScreen b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SnapScreen>{}(a), std::hash<SnapScreen>{}(b));

    SnapScreen other = a;
    other.id = "other";
    EXPECT_NE(a, other);
    other = a;
    other.todo = TodoStrip::defaultStrip;
    EXPECT_NE(a, other);
    other = a;
    other.stage.reset();
    EXPECT_NE(a, other);
    other = a;
    other.visibleFrame = {0, 0, 1440, 875.5};
    EXPECT_NE(a, other);
}

}  // namespace
}  // namespace kesta
