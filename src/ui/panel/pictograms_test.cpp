// Window-action pictures: the places the snap calculator gives on the imaginary
// screen, the symbol tables, and the laid-out boxes, tiles and markers.
#include "ui/panel/pictograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view/host.h"
#include "view/test_support.h"

namespace ui {
namespace {

using kesta::WindowAction;
using view::testing_support::expectRectNear;
using namespace view;

TEST(PictogramRect, PlacesOnTheImaginaryScreen) {
    struct Case {
        WindowAction action;
        platform::Rect unit;
    };
    const Case cases[] = {
        {WindowAction::larger, {0.19, 0.14, 0.62, 0.72}},
        {WindowAction::smaller, {0.35, 0.30, 0.30, 0.40}},
        {WindowAction::restore, {0.27, 0.22, 0.46, 0.56}},
        {WindowAction::nextDisplay, {0.27, 0.22, 0.46, 0.56}},
        {WindowAction::previousDisplay, {0.27, 0.22, 0.46, 0.56}},
        // From the calculator, turned over: its y grows upwards.
        {WindowAction::leftHalf, {0, 0, 0.5, 1}},
        {WindowAction::topRight, {0.5, 0, 0.5, 0.5}},
        {WindowAction::bottomLeft, {0, 0.5, 0.5, 0.5}},
        {WindowAction::topHalf, {0, 0, 1, 0.5}},
        {WindowAction::maximize, {0, 0, 1, 1}},
        {WindowAction::firstThird, {0, 0, 1.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action.rawValue());
        expectRectNear(pictogramRect(c.action, 1.6), c.unit, 1e-3);
    }
}

TEST(PictogramRect, AspectsBelowATenthUseATenTimesHigherCanvas) {
    // 1600 × 16000: the start window is 0.56 × 16000 high and centred.
    for (double aspect : {0.0, -1.0, 0.05, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(aspect);
        auto r = pictogramRect(WindowAction::restore, aspect);
        expectRectNear(r, {0.27, 0.22, 0.46, 0.56}, 1e-9);
        expectRectNear(pictogramRect(WindowAction::larger, aspect),
                       {0.19, 0.14, 0.62, 0.72}, 1e-9);
    }
    // Every value finite for any aspect, however extreme.
    for (double aspect : {1e12, std::numeric_limits<double>::infinity()}) {
        for (auto a : WindowAction::allCases()) {
            auto r = pictogramRect(a, aspect);
            EXPECT_TRUE(std::isfinite(r.minY()) && std::isfinite(r.height())) << a.rawValue();
        }
    }
}

TEST(SymbolName, ActionsAndTargets) {
    const std::pair<WindowAction, const char*> symbols[] = {
        {WindowAction::larger, "arrow.up.left.and.arrow.down.right"},
        {WindowAction::smaller, "arrow.down.right.and.arrow.up.left"},
        {WindowAction::center, "plus"},
        {WindowAction::restore, "arrow.uturn.backward"},
        {WindowAction::moveLeft, "arrow.left"},
        {WindowAction::moveRight, "arrow.right"},
        {WindowAction::moveUp, "arrow.up"},
        {WindowAction::moveDown, "arrow.down"},
        {WindowAction::nextDisplay, "arrow.right.to.line"},
        {WindowAction::previousDisplay, "arrow.left.to.line"},
    };
    for (auto a : WindowAction::allCases()) {
        SCOPED_TRACE(a.rawValue());
        std::optional<std::string_view> expected;
        for (auto& [action, name] : symbols)
            if (action == a) expected = name;
        // The first 32 are places and have none.
        EXPECT_EQ(expected.has_value(), a.number() >= 32);
        EXPECT_EQ(symbolName(a), expected);
        EXPECT_EQ(symbolName(kesta::ShortcutTarget(a)), expected);
    }
    EXPECT_EQ(symbolName(kesta::ShortcutTarget(kesta::TodoCommand(kesta::TodoCommand::toggleTodo))), "checklist");
    EXPECT_EQ(symbolName(kesta::ShortcutTarget(kesta::TodoCommand(kesta::TodoCommand::reflowTodo))),
              "arrow.left.and.right");
    EXPECT_EQ(symbolName(kesta::ShortcutTarget::layout("L1")), "rectangle.3.group");
    EXPECT_EQ(symbolName(kesta::ShortcutTarget::sizePicker()), "square.grid.3x2");
}

// The frames of the window box (the second rounded rectangle) and the symbol.
struct PictogramLayout {
    Rect whole, box;
    std::optional<Rect> symbol;
};
PictogramLayout layOut(View v) {
    ViewHost host;
    host.setRoot(v.id("p"));
    host.layout({200, 200});
    PictogramLayout out{view::testing_support::frameOf(host, "p"), {}, {}};
    auto shapes = host.findAll("RoundedRectangle");
    const Rect origin = out.whole;
    auto local = [&](Rect r) {
        return Rect(r.minX() - origin.minX(), r.minY() - origin.minY(), r.width(), r.height());
    };
    if (shapes.size() >= 3) out.box = local(shapes[2]->frame);
    auto symbols = host.findAll("Symbol");
    if (!symbols.empty()) out.symbol = local(symbols[0]->frame);
    return out;
}

TEST(PlacePictogram, LaysOutTheScreenAndTheBox) {
    auto p = layOut(PlacePictogram({0, 0, 0.5, 1}, std::nullopt, 1.6, 31, false));
    EXPECT_EQ(p.whole.size, (Size{31, 19}));
    expectRectNear(p.box, {2.5, 2.5, 12.5, 14});
    EXPECT_FALSE(p.symbol);

    // A zero place still shows a one-point box, and a symbol never under 6 points.
    auto zero = layOut(PlacePictogram({0, 0, 0, 0}, "plus", 1.6, 31, true));
    expectRectNear(zero.box, {2.5, 2.5, 1, 1});
    ASSERT_TRUE(zero.symbol);
    EXPECT_NEAR(zero.symbol->height(), 6 * 1.05, 1e-9);  // a symbol's box at medium scale

    // The action's picture is the place picture of its rectangle and symbol.
    auto larger = layOut(ActionPictogram(WindowAction::larger, 1.6, 31, false));
    ASSERT_TRUE(larger.symbol);
    expectRectNear(larger.box, {2 + 0.19 * 27 + 0.5, 2 + 0.14 * 15 + 0.5, 0.62 * 27 - 1,
                                0.72 * 15 - 1});
}

TEST(PlacePictogram, AnAspectThatCannotBeDrawnDrawsAsOnePointSix) {
    for (double aspect : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(aspect);
        EXPECT_EQ(layOut(PlacePictogram({0, 0, 1, 1}, std::nullopt, aspect, 31, false)).whole.size,
                  (Size{31, 19}));
    }
}

TEST(SnapSceneAspect, TheFirstDisplaysShapeHeldToAHalfThroughThree) {
    auto display = [](double w, double h) {
        kesta::KestaDisplay d;
        d.frame = platform::Rect(0, 0, w, h);
        return d;
    };
    struct Case {
        std::vector<kesta::KestaDisplay> displays;
        double aspect;
    };
    const Case cases[] = {
        {{}, 1.6},
        {{display(6000, 1000)}, 3},
        {{display(1000, 3000)}, 0.5},
        {{display(3840, 1080)}, 3},
        {{display(1080, 3840)}, 0.5},
        {{display(1920, 1080), display(1000, 3000)}, 1920.0 / 1080},
        {{display(1920, 0)}, 1.6},
        {{display(1920, -10)}, 1.6},
        {{display(std::numeric_limits<double>::infinity(), 1000)}, 1.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displays.empty() ? 0.0 : c.displays.front().frame.width());
        EXPECT_DOUBLE_EQ(snapSceneAspect(c.displays), c.aspect);
    }
}

TEST(PlacePictogram, HiddenFromAccessibility) {
    ViewHost host;
    host.setRoot(HStack(HStackOptions{}, ActionPictogram(WindowAction::center, 1.6, 31, false),
                        ScreenScene({.places = {{0, 0, 1, 1}}, .label = "Centre"})));
    host.layout({600, 400});
    EXPECT_EQ(host.accessibilityDump(), "");
}

struct SceneLayout {
    Rect whole;
    std::vector<Rect> tiles;    // the tiles' frames, front first
    std::vector<Rect> circles;  // the marker dots
    bool hasLabel = false;
};
SceneLayout layOutScene(ScreenSceneOptions o) {
    ViewHost host;
    host.setRoot(ScreenScene(std::move(o)).frame(View::FrameOptions{.width = 500}).id("s"));
    host.layout({500, 600});
    SceneLayout out;
    out.whole = view::testing_support::frameOf(host, "s");
    auto local = [&](Rect r) {
        return Rect(r.minX() - out.whole.minX(), r.minY() - out.whole.minY(), r.width(),
                    r.height());
    };
    for (size_t i = 0; host.find("tile." + std::to_string(i)); ++i)
        out.tiles.push_back(local(host.find("tile." + std::to_string(i))->frame));
    for (const Element* e : host.findAll("Circle")) out.circles.push_back(local(e->frame));
    out.hasLabel = !host.findAll("Text").empty();
    return out;
}

TEST(ScreenScene, KeepsItsAspectAndInsetsPlacesByHalfTheScaledGap) {
    auto s = layOutScene({.places = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}, .aspect = 1.6});
    EXPECT_NEAR(s.whole.width(), 500, 1e-9);
    EXPECT_NEAR(s.whole.height(), 312.5, 1e-9);
    const double t = 0.035 * 312.5;  // 10.94: the menu strip
    ASSERT_EQ(s.tiles.size(), 2u);
    // Gap 0 still insets by the 1.5-point minimum, halved.
    expectRectNear(s.tiles[0], {0.75, t + 0.75, 248.5, 312.5 - t - 1.5});
    expectRectNear(s.tiles[1], {250.75, t + 0.75, 248.5, 312.5 - t - 1.5});

    auto gapped = layOutScene({.places = {{0, 0, 0.5, 1}}, .aspect = 1.6, .gap = 10});
    const double g = 10 * 500.0 / 1512 / 2;  // 1.65
    ASSERT_EQ(gapped.tiles.size(), 1u);
    expectRectNear(gapped.tiles[0], {g, t + g, 250 - 2 * g, 312.5 - t - 2 * g});

    // A tiny place keeps at least four points either way.
    auto tiny = layOutScene({.places = {{0.2, 0.2, 0, 0}}});
    ASSERT_EQ(tiny.tiles.size(), 1u);
    EXPECT_EQ(tiny.tiles[0].size, (Size{4, 4}));
}

TEST(ScreenScene, CornerMarkersKeepTheirThicknessFromBothEdges) {
    using D = kesta::SnapDirectional;
    struct Case {
        D area;
        Point origin;
    };
    const Case cases[] = {{D::topLeft, {7, 7}},
                          {D::topRight, {476.2, 7}},
                          {D::bottomLeft, {7, 288.7}},
                          {D::bottomRight, {476.2, 288.7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.rawValue());
        auto s = layOutScene({.aspect = 1.6, .area = c.area});
        ASSERT_EQ(s.circles.size(), 1u);
        expectRectNear(s.circles[0], {c.origin.x, c.origin.y, 16.8, 16.8});
        EXPECT_TRUE(s.tiles.empty());  // no places: desktop, strip and marker only
    }
}

TEST(ScreenScene, ALabelNeedsAFrontPlaceWiderThanNinetyPoints) {
    // 0.18 × 500 − 1.5 is under 90; 0.2 × 500 − 1.5 is over.
    EXPECT_FALSE(layOutScene({.places = {{0, 0, 0.18, 1}}, .label = "Left"}).hasLabel);
    EXPECT_TRUE(layOutScene({.places = {{0, 0, 0.2, 1}}, .label = "Left"}).hasLabel);
}

TEST(ScreenScene, AnAspectThatCannotBeDrawnDrawsAsOnePointSix) {
    for (double aspect : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(aspect);
        EXPECT_NEAR(layOutScene({.aspect = aspect}).whole.height(), 312.5, 1e-9);
    }
}

}  // namespace
}  // namespace ui
