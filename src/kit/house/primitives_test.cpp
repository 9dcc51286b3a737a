// House primitives: the switch and slider geometry, module states, the glass
// layers and the top-edge highlight, from layout dumps, display lists and pixels.
#include <gtest/gtest.h>

#include <limits>

#include "kit/house/primitives.h"
#include "view/host.h"
#include "view/test_support.h"

namespace house {
namespace {

using namespace view;
using testing_support::expectRectNear;
using testing_support::frameOf;
using testing_support::pixelAt;

TEST(HouseSwitch, KnobSitsTwoPointsInsideTheTrackOnEitherSide) {
    struct Case {
        bool on;
        Rect knob;
        ColorValue track;
        const char* value;
    };
    for (const auto& c : {Case{true, {16, 2, 22, 22}, House::accent(), "On"},
                          Case{false, {2, 2, 22, 22}, House::track(), "Off"}}) {
        SCOPED_TRACE(c.value);
        bool on = c.on;
        HouseSwitch sw{"Orrinvel Kesta", Binding<bool>::of(on), 40, 26};
        ViewHost host;
        host.setRoot(sw.body());
        host.layout({40, 26});
        expectRectNear(frameOf(host, "knob"), c.knob);
        DisplayList list = host.displayList();
        const auto& capsule = std::get<op::Fill>(list.ops().front());
        EXPECT_EQ(std::get<ColorValue>(capsule.paint), c.track);
        expectRectNear(capsule.path.boundingBox(), {0, 0, 40, 26});
        EXPECT_EQ(host.accessibilityDump(), std::string("group \"Orrinvel Kesta\" value=\"") +
                                                c.value + "\" traits=[toggle]\n");
        // The track is the hit area: the corner outside the capsule takes no hit.
        EXPECT_NE(host.hitTest({20, 13}), nullptr);
        EXPECT_EQ(host.hitTest({0.5, 0.5}), nullptr);
    }
}

TEST(HouseSwitch, ToggleFlipsTheBindingAndAnimatesQuickly) {
    bool on = false;
    HouseSwitch sw{"Todo", Binding<bool>::of(on), 40, 24};
    sw.toggle();
    EXPECT_TRUE(on);
    sw.toggle();
    EXPECT_FALSE(on);
    EXPECT_EQ(HouseSwitch::animation(), OrrinvelMotion::quick());
}

TEST(HouseModule, PressedWinsAndTheShadowIsAlwaysThere) {
    struct Case {
        bool hovering, pressed, lifted;
        const ColorValue& fill;
        ColorValue shadow;
    };
    const Case cases[] = {
        {false, false, false, House::frostLow(), ColorValue(Color::clear())},
        {true, false, false, House::frostMid(), ColorValue(Color::clear())},
        {true, true, false, House::frostPressed(), ColorValue(Color::clear())},
        {false, false, true, House::frostLow(), House::liftShadow()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hovering << c.pressed << c.lifted);
        ViewHost host;
        host.setRoot(HouseModule(Shape::roundedRectangle(12), c.hovering, c.pressed, c.lifted)
                         .frame(80, 40));
        host.layout({80, 40});
        DisplayList list = host.displayList();
        const auto& group = std::get<op::BeginGroup>(list.ops().at(0));
        ASSERT_EQ(group.shadows.size(), 1u);
        EXPECT_EQ(group.shadows[0].color, c.shadow);
        EXPECT_EQ(group.shadows[0].radius, 8);
        EXPECT_EQ(group.shadows[0].y, 6);
        EXPECT_EQ(std::get<ColorValue>(std::get<op::Fill>(list.ops().at(1)).paint), c.fill);
        // Highlight, then the 0.5-point inner rim in frostBright.
        const auto& rim = std::get<op::Stroke>(list.ops().back());
        EXPECT_EQ(rim.style.lineWidth, 0.5);
        EXPECT_EQ(std::get<ColorValue>(rim.paint), House::frostBright());
    }
}

TEST(TopEdgeHighlight, FadesOutAtTwentyTwoPercentOfTheHeight) {
    ViewHost host;
    host.setRoot(TopEdgeHighlight(Shape::rectangle(), ColorValue(Color::white())).frame(100, 100));
    CairoSurface s = host.render({100, 100}, 2);
    struct Sample {
        double y;  // points
        double alpha;
    };
    // The left edge line, 1 point wide: 2 pixels at 2×.
    for (Sample c : {Sample{2.75, 1 - 2.75 / 22}, Sample{11.25, 1 - 11.25 / 22},
                     Sample{19.75, 1 - 19.75 / 22}, Sample{22.5, 0}, Sample{60, 0}}) {
        SCOPED_TRACE(c.y);
        EXPECT_NEAR(pixelAt(s.get(), 0, static_cast<int>(c.y * 2)).a, 255 * c.alpha, 6);
    }
    EXPECT_EQ(pixelAt(s.get(), 4, 100).a, 0);  // nothing inside the line
    // It takes no part in hit testing.
    EXPECT_EQ(host.hitTest({0.5, 0.5}), nullptr);
}

TEST(HouseGlass, LayersBottomFirst) {
    for (bool shadow : {true, false}) {
        SCOPED_TRACE(shadow);
        ViewHost host;
        host.setRoot(HouseGlass(Shape::roundedRectangle(22), shadow).frame(200, 100));
        host.layout({200, 100});
        std::string dump = host.layoutDump();
        EXPECT_EQ(dump.find("Blur") != std::string::npos, shadow) << dump;
        DisplayList list = host.displayList();
        std::vector<std::string> kinds;
        for (const auto& o : list.ops()) {
            if (const auto* m = std::get_if<op::Material>(&o))
                kinds.push_back("material " + m->style.name);
            if (const auto* f = std::get_if<op::Fill>(&o)) {
                std::ostringstream os;
                os << "fill " << std::get<ColorValue>(f->paint);
                kinds.push_back(os.str());
            }
            if (const auto* st = std::get_if<op::Stroke>(&o))
                kinds.push_back(std::holds_alternative<Gradient>(st->paint) ? "highlight"
                                                                            : "stroke");
        }
        std::vector<std::string> expected = {"material popover",
                                             "fill {light #00000000, dark #161a2c8c}",
                                             "fill {light #f6f7fbb3, dark #1e202aa8}",
                                             "highlight",
                                             "stroke",
                                             "stroke"};
        if (shadow)
            expected.insert(expected.begin(),
                            {"fill {light #08184857, dark #0000008c}", "fill #000000ff"});
        EXPECT_EQ(kinds, expected);
        // The outer rim lies just outside the shape: grown by half a point.
        const auto& outer = std::get<op::Stroke>(list.ops().back());
        EXPECT_EQ(std::get<ColorValue>(outer.paint), House::navy());
        expectRectNear(outer.path.boundingBox(), {-0.5, -0.5, 201, 101});
    }
}

TEST(HouseGlass, ShadowFallsThirtyPointsBelowAndIsInsetFromTheSides) {
    ViewHost host;
    host.setRoot(HouseGlass(Shape::rectangle(), true).frame(200, 100).padding(80));
    host.layout({360, 260});
    DisplayList list = host.displayList();
    // A compositing group holds the blurred shadow and the cut-out under the glass.
    ASSERT_TRUE(std::holds_alternative<op::BeginGroup>(list.ops().at(0)));
    const auto& group = std::get<op::BeginGroup>(list.ops().at(1));
    EXPECT_EQ(group.blurRadius, 35);
    EXPECT_FALSE(group.blurOpaque);
    expectRectNear(std::get<op::Fill>(list.ops().at(2)).path.boundingBox(), {88, 110, 184, 100});
    const auto& cut = std::get<op::Fill>(list.ops().at(4));
    EXPECT_EQ(cut.mode, CAIRO_OPERATOR_DEST_OUT);
    expectRectNear(cut.path.boundingBox(), {80, 80, 200, 100});
    // Below the glass the shadow shows; under it, nothing of the shadow is left.
    CairoSurface s = host.render({360, 260}, 1);
    EXPECT_GT(pixelAt(s.get(), 180, 195).a, 20);
}

struct SliderCase {
    const char* name;
    double lo, hi, value, knob, width;
    double centre;
};

TEST(HouseSlider, KnobAndFillFollowTheValue) {
    const SliderCase cases[] = {
        {"middle", 0, 100, 50, 20, 220, 110},
        {"lower bound", 0, 100, 0, 20, 220, 10},
        {"upper bound", 0, 100, 100, 20, 220, 210},
        {"below the range clamps", 10, 20, -5, 20, 220, 10},
        {"an empty range still lays out", 5, 5, 5, 20, 220, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double value = c.value;
        HouseSlider slider{"Gap", Binding<double>::of(value), c.lo, c.hi, c.knob};
        EXPECT_NEAR(slider.knobCentre(c.width), c.centre, 1e-9);
        ViewHost host;
        host.setRoot(slider.body().frame(View::FrameOptions{.width = c.width}));
        host.layout({c.width, c.knob});
        expectRectNear(frameOf(host, "knob"), {c.centre - c.knob / 2, 0, c.knob, c.knob});
        EXPECT_NEAR(frameOf(host, "fill").width(), std::max(6.0, c.centre), 1e-9);
        EXPECT_NEAR(frameOf(host, "fill").height(), 6, 1e-9);
    }
}

TEST(HouseSlider, DragsPinToTheEndsAndDisabledSlidersIgnoreThem) {
    double value = 50;
    HouseSlider slider{"Gap", Binding<double>::of(value), 0, 100, 20};
    slider.drag(-40, 220, true);
    EXPECT_EQ(value, 0);
    slider.drag(1000, 220, true);
    EXPECT_EQ(value, 100);
    slider.drag(110, 220, true);
    EXPECT_DOUBLE_EQ(value, 50);
    slider.drag(10, 220, false);
    EXPECT_DOUBLE_EQ(value, 50);
    // A knob as wide as the track: the drag offset stays in points.
    HouseSlider narrow{"Gap", Binding<double>::of(value), 0, 100, 20};
    narrow.drag(10.5, 20.5, true);
    EXPECT_DOUBLE_EQ(value, 50);
}

TEST(HouseSlider, AccessibilityStepsAndRoundsAwayFromZero) {
    double value = 2.5;
    HouseSlider slider{"Gap", Binding<double>::of(value), -10, 10, 20};
    EXPECT_EQ(slider.accessibilityValue(), "3");
    value = -2.5;
    EXPECT_EQ(slider.accessibilityValue(), "-3");
    value = std::numeric_limits<double>::infinity();
    EXPECT_EQ(slider.accessibilityValue(), "9000000000000000000");
    value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(slider.accessibilityValue(), "0");
    value = 9.5;
    slider.increment();
    EXPECT_EQ(value, 10);
    value = -9.5;
    slider.decrement();
    EXPECT_EQ(value, -10);
    value = 0;
    slider.increment();
    EXPECT_DOUBLE_EQ(value, 1);
    ViewHost host;
    host.setRoot(slider.body().frame(View::FrameOptions{.width = 200}).disabled());
    host.layout({200, 20});
    EXPECT_EQ(host.accessibilityDump(), "group \"Gap\" value=\"1\" traits=[adjustable]\n");
}

}  // namespace
}  // namespace house
