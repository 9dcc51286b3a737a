#include "view/render/scaled_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "view/host.h"
#include "view/scale_effect.h"
#include "view/test_support.h"

namespace view {
namespace {

using testing_support::pixelsOf;

const Size kFrame{200, 150};

// A card springing open: shadowed, with a row that lights, a label, a blurred
// glow and a masked strip, all under one scale about its top centre. The card
// sits off the pixel grid, so the anchor does too.
struct Card {
    double scale = 0.94;
    bool hovered = false;
    std::string label = "Left half";
};

View cardView(const Card& c) {
    View row = ZStack(Alignment::leading(),
                      Rectangle().fill(ColorValue(c.hovered ? Color::black(0.1) : Color::clear())),
                      Text(c.label).padding(Edge::leading, 6))
                   .frame(120, 22);
    View glow = Capsule().fill(ColorValue(Color{0.2, 0.4, 0.9, 0.7})).frame(40, 10).blur(4);
    View strip = Rectangle()
                     .fill(ColorValue(Color{0.9, 0.4, 0.1, 1}))
                     .frame(90, 12)
                     .mask(Rectangle()
                               .fill(Gradient::linear({{ColorValue(Color::black()), 0},
                                                       {ColorValue(Color::black(0.1)), 1}},
                                                      {0, 0.5}, {1, 0.5}))
                               .frame(90, 12));
    View card = VStack({.spacing = 6}, row, glow, strip)
                    .padding(10)
                    .background(RoundedRectangle(12).fill(
                        ColorValue::dynamic(Color::white(0.92), Color{0.16, 0.17, 0.2, 0.9})))
                    .shadow(ColorValue(Color::black(0.3)), 10, 0, 4)
                    .frame(150.6, 110.3);
    return scaleEffect(card, c.scale, Alignment::top()).frame(kFrame.width, kFrame.height);
}

// The same frame drawn the plain way: the whole list played at once.
std::vector<std::uint32_t> playedWhole(const Card& c, double scale, Appearance appearance) {
    ViewHost host;
    host.setRoot(cardView(c));
    host.layout(kFrame);
    DisplayList list = host.displayList();
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                              static_cast<int>(std::ceil(kFrame.width * scale)),
                                              static_cast<int>(std::ceil(kFrame.height * scale))));
    cairo_surface_set_device_scale(s.get(), scale, scale);
    CairoContext cr(cairo_create(s.get()));
    list.render(cr.get(), appearance);
    return pixelsOf(s.get());
}

class ScaledFrameFrames : public ::testing::TestWithParam<double> {};

// A spring's frames, with a hover and a new label on the way, each equal to the
// whole list played at once; then the resting frame, drawn the usual way on top.
TEST_P(ScaledFrameFrames, everyFrameOfASpringGivesThePixelsOfTheWholeList) {
    const double scale = GetParam();
    std::vector<Card> frames;
    for (double s : {0.94, 0.955, 0.97}) frames.push_back({.scale = s});
    frames.push_back({.scale = 0.97, .hovered = true});  // the content changes, the scale not
    frames.push_back({.scale = 0.985, .hovered = true, .label = "Right half"});
    frames.push_back({.scale = 1.02, .hovered = true, .label = "Right half"});  // overshoot
    frames.push_back({.scale = 1, .hovered = true, .label = "Right half"});     // at rest: no group
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        ViewHost host;
        host.setAppearance(appearance);
        for (const Card& c : frames) {
            SCOPED_TRACE(testing::Message()
                         << "scale " << c.scale << (c.hovered ? " hovered " : " ") << c.label
                         << (appearance == Appearance::dark ? ", dark" : ", light"));
            host.setRoot(cardView(c));
            host.update();
            EXPECT_EQ(pixelsOf(host.render(kFrame, scale).get()),
                      playedWhole(c, scale, appearance));
        }
    }
}

// The kept content stands for one appearance and one device scale only.
TEST_P(ScaledFrameFrames, anAppearanceOrScaleChangeDrawsTheContentAgain) {
    const double scale = GetParam();
    const Card c{.scale = 0.95};
    ViewHost host;
    host.setRoot(cardView(c));
    host.render(kFrame, scale);
    host.setAppearance(Appearance::dark);
    EXPECT_EQ(pixelsOf(host.render(kFrame, scale).get()), playedWhole(c, scale, Appearance::dark));
    const double other = scale == 2 ? 1 : 2;
    EXPECT_EQ(pixelsOf(host.render(kFrame, other).get()), playedWhole(c, other, Appearance::dark));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFrameFrames, ::testing::Values(2.0, 1.0, 1.5));

TEST(ScaledFrame, drawsOnlyAListThatIsOnePlainScaledGroup) {
    Path square;
    square.addRect({10, 10, 20, 20});
    const op::Fill fill{square, ColorValue(Color::black()), {}, CAIRO_OPERATOR_OVER};
    auto scaled = [&](op::BeginGroup g) {
        DisplayList l;
        l.add(g);
        l.add(fill);
        l.add(op::EndGroup{});
        return l;
    };
    const op::BeginGroup plain{.bounds = {10, 10, 20, 20}, .scale = 0.9, .scaleAnchor = {20, 10}};
    DisplayList twoGroups = scaled(plain);
    twoGroups.add(plain);
    twoGroups.add(op::EndGroup{});
    DisplayList unbalanced;
    unbalanced.add(plain);
    unbalanced.add(fill);
    struct Case {
        std::string name;
        DisplayList list;
        bool drawn;
    };
    std::vector<Case> cases = {
        {"plain scaled group", scaled(plain), true},
        {"unscaled", scaled({.bounds = {10, 10, 20, 20}}), false},
        {"faded", scaled({.bounds = {10, 10, 20, 20}, .opacity = 0.5, .scale = 0.9}), false},
        {"blurred", scaled({.bounds = {10, 10, 20, 20}, .blurRadius = 2, .scale = 0.9}), false},
        {"zero scale", scaled({.bounds = {10, 10, 20, 20}, .scale = 0}), false},
        {"not a NaN", scaled({.bounds = {10, 10, 20, 20}, .scale = std::nan("")}), false},
        {"a second group beside it", std::move(twoGroups), false},
        {"unbalanced", std::move(unbalanced), false},
        {"empty", DisplayList{}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80));
        cairo_surface_set_device_scale(s.get(), 2, 2);
        CairoContext cr(cairo_create(s.get()));
        ScaledFrame frame;
        EXPECT_EQ(frame.draw(cr.get(), c.list, 2, Appearance::light), c.drawn);
        EXPECT_EQ(frame.holdsContent(), c.drawn);
        if (!c.drawn) {
            std::vector<std::uint32_t> px = pixelsOf(s.get());
            EXPECT_EQ(std::count(px.begin(), px.end(), 0u), static_cast<long>(px.size()))
                << "drew something";
        }
    }
    // A frame that is not one lets the kept content go.
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80));
    CairoContext cr(cairo_create(s.get()));
    ScaledFrame frame;
    ASSERT_TRUE(frame.draw(cr.get(), scaled(plain), 1, Appearance::light));
    EXPECT_FALSE(frame.draw(cr.get(), scaled({.bounds = {10, 10, 20, 20}}), 1, Appearance::light));
    EXPECT_FALSE(frame.holdsContent());
}

}  // namespace
}  // namespace view
