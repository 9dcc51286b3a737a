// Timing curves, and animations of frames, opacity and colours stepped frame by
// frame on the virtual clock through the main screen's display link.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"
#include "view/host.h"
#include "view/state.h"
#include "view/test_support.h"

namespace view {
namespace {

TEST(Timing, SpringCurves) {
    // Critically damped, response 1 s: ω = 2π; at ωt = π/2 the share is
    // 1 − e^(−π/2)(1 + π/2).
    EXPECT_NEAR(springProgress(1, 1, 0.25), 0.465584, 1e-6);
    EXPECT_NEAR(springProgress(0.5, 1, 0.125), 0.465584, 1e-6);  // same ωt
    EXPECT_EQ(springProgress(1, 1, 0), 0);
    EXPECT_EQ(springProgress(0, 1, 0.1), 1);  // no response: there at once
    double maxUnder = 0, maxOver = 0;
    for (int i = 1; i < 200; ++i) {
        double t = i / 100.0;
        maxUnder = std::max(maxUnder, springProgress(1, 0.5, t));
        maxOver = std::max(maxOver, springProgress(1, 2, t));
        // Less damping is never behind early on.
        if (t < 0.3) {
            EXPECT_GE(springProgress(1, 0.5, t), springProgress(1, 1, t) - 1e-12);
        }
        EXPECT_LE(springProgress(1, 2, t), springProgress(1, 1, t) + 1e-12);
    }
    EXPECT_GT(maxUnder, 1.1);  // under-damped overshoots
    EXPECT_LT(maxOver, 1.0);   // over-damped never does
    Animation s = Animation::spring(0.3);
    EXPECT_FALSE(s.isFinished(0.2));
    EXPECT_TRUE(s.isFinished(1.0));
    EXPECT_EQ(s.progress(1.0), 1);
}

TEST(Timing, BezierCurvesAndDelays) {
    struct Case {
        Animation a;
        double t;
        double expected;
    };
    const std::vector<Case> cases = {
        {Animation::linear(2), 0.5, 0.25},
        {Animation::easeInOut(1), 0.5, 0.5},  // symmetric
        {Animation::easeInOut(1), 0.25, 0.129164},
        {Animation::easeOut(1), 1.5, 1},
        {Animation::linear(1).delay(0.5), 0.4, 0},
        {Animation::linear(1).delay(0.5), 0.75, 0.25},
        {Animation::timingCurve(0.2, 0.9, 0.1, 1, 1), 0.5, cubicBezier(0.2, 0.9, 0.1, 1, 0.5)},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.a.progress(c.t), c.expected, 1e-5) << c.t;
    EXPECT_GT(cubicBezier(0.2, 0.9, 0.1, 1, 0.5), 0.9);  // a fast start
}

class AnimationTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .maximumFramesPerSecond = 60});
        setAnimationsEnabled(true);
    }
    void TearDown() override { setAnimationsEnabled(true); }
    // Runs the main loop one frame on.
    void step() { platform::RunLoop::main().advance(1.0 / 60); }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
};

// A box that sits at the leading or trailing end of a 100-point row.
View slidingBox(State<bool> right) {
    return HStack({.spacing = 0}, right() ? Spacer() : EmptyView(),
                  ColorFill(ColorValue(Color::black())).frame(20, 20).id("box"),
                  right() ? EmptyView() : Spacer());
}

TEST_F(AnimationTest, ExplicitSpringMovesTheFrameFrameByFrame) {
    std::optional<State<bool>> right;
    ViewHost host;
    std::vector<std::pair<double, double>> shown;  // time, x
    host.setRoot(StatefulView<bool>("Row", false, [&right](State<bool> s, const Environment&) {
        right = s;
        return slidingBox(s);
    }));
    host.layout({100, 20});
    host.setOnChange([&] {
        if (const Element* e = host.find("box")) shown.emplace_back(platform::mediaTime(), e->frame.minX());
    });
    EXPECT_EQ(testing_support::frameOf(host, "box").minX(), 0);
    const double response = 0.25;
    const double start = platform::mediaTime();
    // The change is made in the transaction; the view rebuilds on the loop.
    withAnimation(Animation::spring(response), [&] { right->set(true); });
    platform::RunLoop::main().runUntilIdle();
    // Rebuilt with the new state, laid out at the target, shown where it was.
    shown.clear();
    EXPECT_EQ(host.find("box")->targetFrame().minX(), 80);
    EXPECT_EQ(host.find("box")->frame.minX(), 0);
    EXPECT_TRUE(host.isAnimating());
    for (int i = 0; i < 120 && host.isAnimating(); ++i) step();
    EXPECT_FALSE(host.isAnimating());
    ASSERT_GT(shown.size(), 5u);
    const double w = 2 * std::numbers::pi / response;
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        double t = shown[i].first - start;
        EXPECT_NEAR(shown[i].second, 80 * (1 - std::exp(-w * t) * (1 + w * t)), 1e-6) << "frame " << i;
        EXPECT_LE(shown[i].second, shown[i + 1].second);  // critically damped: no overshoot
    }
    EXPECT_EQ(shown.back().second, 80);
    // Settled well within a second; the link stops with the animation.
    EXPECT_LT(shown.back().first - start, 1.0);
    EXPECT_FALSE(platform::RunLoop::main().nextFireDate().has_value());
}

TEST_F(AnimationTest, ImplicitAnimationFollowsItsKeyOnly) {
    struct Look {
        double opacity;
        int key;
    };
    auto build = [](Look l) {
        return animation(ColorFill(ColorValue(Color::black())).opacity(l.opacity).frame(10, 10).id("dot"),
                         Animation::linear(0.5), std::to_string(l.key));
    };
    ViewHost host;
    host.setRoot(build({1, 0}));
    host.layout({10, 10});
    auto shownOpacity = [&] {
        const Element* dot = host.find("dot");
        const Element* group = dot;
        while (group && group->node().typeName() != "Opacity") group = group->children.empty() ? nullptr : group->child(0);
        if (!group || !group->presentation) return -1.0;
        return group->shownScalar("opacity", group->presentation->lastScalar.at("opacity"));
    };
    // The key stays: the change shows at once.
    host.setRoot(build({0.5, 0}));
    EXPECT_EQ(shownOpacity(), 0.5);
    EXPECT_FALSE(host.isAnimating());
    // The key changes: linear over half a second.
    host.setRoot(build({0, 1}));
    EXPECT_TRUE(host.isAnimating());
    const double start = platform::mediaTime();
    for (int i = 0; i < 15; ++i) step();
    EXPECT_NEAR(shownOpacity(), 0.5 * (1 - (platform::mediaTime() - start) / 0.5), 1e-6);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_EQ(shownOpacity(), 0);
    EXPECT_FALSE(host.isAnimating());
}

TEST_F(AnimationTest, ColoursInterpolateInAnimatedChanges) {
    auto build = [](Color c) { return Rectangle().fill(ColorValue(c)).frame(10, 10); };
    ViewHost host;
    host.setRoot(build(Color::black()));
    host.layout({10, 10});
    withAnimation(Animation::linear(1), [&] { host.setRoot(build(Color::white())); });
    const double start = platform::mediaTime();
    for (int i = 0; i < 30; ++i) step();
    CairoSurface s = host.render({10, 10}, 1);
    int expected = static_cast<int>(std::lround(255 * (platform::mediaTime() - start)));
    EXPECT_NEAR(testing_support::pixelAt(s.get(), 5, 5).r, expected, 2);
}

TEST_F(AnimationTest, ShadowColoursInterpolate) {
    auto build = [](double alpha) {
        return ColorFill(ColorValue(Color::white())).frame(10, 10).shadow(ColorValue(Color::black(alpha)), 4).id("s");
    };
    ViewHost host;
    host.setRoot(build(0));
    host.layout({20, 20});
    withAnimation(Animation::linear(1), [&] { host.setRoot(build(0.8)); });
    const double start = platform::mediaTime();
    for (int i = 0; i < 15; ++i) step();
    const Element* shadow = host.find("s");
    ASSERT_NE(shadow, nullptr);
    EXPECT_NEAR(shadow->shownColor("shadow0", Color::black(0.8)).alpha, 0.8 * (platform::mediaTime() - start), 1e-6);
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(shadow->shownColor("shadow0", Color::black(0.8)).alpha, 0.8);
}

TEST_F(AnimationTest, ChangesShowAtOnceWithoutAnimation) {
    struct Case {
        const char* name;
        bool enabled;
        bool reduceMotion;
        bool screen;
    };
    for (const Case& c : {Case{"switched off", false, false, true}, Case{"reduce motion", true, true, true},
                          Case{"no screen", true, false, false}}) {
        SCOPED_TRACE(c.name);
        if (!c.screen) platform::sim::SimDesktop::reset();
        setAnimationsEnabled(c.enabled);
        std::optional<State<bool>> right;
        ViewHost host;
        Environment env;
        env.reduceMotion = c.reduceMotion;
        host.setEnvironment(env);
        host.setRoot(StatefulView<bool>("Row", false, [&right](State<bool> s, const Environment&) {
            right = s;
            return slidingBox(s);
        }));
        host.layout({100, 20});
        withAnimation(Animation::spring(0.3), [&] { right->set(true); });
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(host.find("box")->frame.minX(), 80);
        EXPECT_FALSE(host.isAnimating());
    }
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(AnimationTest, InsertedAndRemovedViewsRunTheirTransitions) {
    Transition t = Transition::asymmetric({.opacity = true, .dy = 20, .animation = Animation::linear(1)},
                                          {.opacity = true, .animation = Animation::linear(0.5).delay(0.25)});
    auto build = [&](bool shown) {
        std::vector<View> items{ColorFill(ColorValue(Color::black())).frame(40, 40).id("base")};
        if (shown) items.push_back(transition(ColorFill(ColorValue(Color::black())).frame(40, 40), t).id("extra"));
        return HStack({.spacing = 0}, items);
    };
    ViewHost host;
    host.setRoot(build(false));
    host.layout({80, 40});
    const double start = platform::mediaTime();
    withAnimation(Animation::spring(0.3), [&] { host.setRoot(build(true)); });
    const Element* extra = host.find("extra");
    ASSERT_NE(extra, nullptr);
    for (int i = 0; i < 30; ++i) step();
    double p = platform::mediaTime() - start;  // linear: the share is the time
    EXPECT_NEAR(extra->frame.minY(), 20 * (1 - p), 1e-6);
    EXPECT_NEAR(extra->shownScalar("transition", 1), p, 1e-6);
    for (int i = 0; i < 40; ++i) step();
    EXPECT_EQ(extra->frame.minY(), 0);
    EXPECT_FALSE(host.isAnimating());
    // Removal: it stays drawn, fading after its delay, and takes no hits.
    withAnimation(Animation::spring(0.3), [&] { host.setRoot(build(false)); });
    EXPECT_EQ(host.find("extra"), nullptr);
    EXPECT_TRUE(host.isAnimating());
    EXPECT_EQ(host.hitTest({60, 20}), nullptr);
    CairoSurface s = host.render({80, 40}, 1);
    EXPECT_EQ(testing_support::pixelAt(s.get(), 60, 20).a, 255);  // the delay: not yet fading
    for (int i = 0; i < 30; ++i) step();  // 0.5 s: half way through the fade
    s = host.render({80, 40}, 1);
    EXPECT_NEAR(testing_support::pixelAt(s.get(), 60, 20).a, 255 * 0.5, 12);
    for (int i = 0; i < 20; ++i) step();
    EXPECT_FALSE(host.isAnimating());
    s = host.render({80, 40}, 1);
    EXPECT_EQ(testing_support::pixelAt(s.get(), 60, 20).a, 0);
}

// A change inside a view that slides in lays its containers out again; they keep
// sliding with their content, so its clip and shadow stay on it.
TEST_F(AnimationTest, AnInsertedViewSlidesWholeThroughALayoutOfItsInside) {
    Transition t = Transition::asymmetric({.opacity = true, .dy = 20, .animation = Animation::linear(1)},
                                          {.opacity = true, .animation = Animation::linear(0.5)});
    State<int> label;
    auto build = [&](bool shown) {
        std::vector<View> items{ColorFill(ColorValue(Color::black())).frame(40, 40).id("base")};
        if (shown) {
            View card = StatefulView<int>("Label", 0, [&](State<int> s, const Environment&) {
                label = s;
                return VStack({.spacing = 0}, ColorFill(ColorValue(Color::white())).frame(40, 20).id("top"),
                              Text(std::to_string(s())).frame(40, 20));
            });
            items.push_back(
                transition(card.clipShape(Shape::roundedRectangle(4)).shadow(ColorValue(Color::black(0.3)), 3).id("card"),
                           t)
                    .id("extra"));
        }
        return HStack({.spacing = 0}, items);
    };
    ViewHost host;
    host.setRoot(build(false));
    host.layout({80, 40});
    withAnimation(Animation::spring(0.3), [&] { host.setRoot(build(true)); });
    for (int i = 0; i < 15; ++i) step();
    label.set(1);
    host.update();
    for (int i = 0; i < 15; ++i) step();
    const Element* card = host.find("card");
    const Element* top = host.find("top");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top->frame.minY(), 0);  // still on its way
    EXPECT_EQ(card->frame.minY(), top->frame.minY());
    for (int i = 0; i < 40; ++i) step();
    EXPECT_EQ(card->frame.minY(), 0);
    EXPECT_EQ(top->frame.minY(), 0);
}

TEST_F(AnimationTest, WithoutAnimationViewsComeAndGoAtOnce) {
    ViewHost host;
    auto build = [](bool shown) {
        return shown ? transition(ColorFill(ColorValue(Color::black())).frame(40, 40), Transition::opacity()).id("x")
                     : EmptyView();
    };
    host.setRoot(ZStack(Alignment::center(), build(false)));
    host.layout({40, 40});
    host.setRoot(ZStack(Alignment::center(), build(true)));
    EXPECT_FALSE(host.isAnimating());
    host.setRoot(ZStack(Alignment::center(), build(false)));
    EXPECT_FALSE(host.isAnimating());
}

}  // namespace
}  // namespace view

namespace view {
namespace {

TEST_F(AnimationTest, ContentCrossFadesBetweenKeys) {
    auto build = [](std::string s) { return contentTransition(Text(s), s); };
    ViewHost host;
    host.setRoot(build("Off"));
    host.layout({60, 20});
    withAnimation(Animation::linear(0.5), [&] { host.setRoot(build("On")); });
    // Both texts are drawn while they cross; the old one is a ghost.
    auto texts = [&] {
        DisplayList list = host.displayList();
        std::string out;
        for (const auto& o : list.ops())
            if (std::holds_alternative<op::Text>(o)) out += "T";
        return out;
    };
    EXPECT_EQ(texts(), "TT");
    EXPECT_EQ(host.find("Off"), nullptr);
    ASSERT_NE(host.find("On"), nullptr);
    for (int i = 0; i < 40; ++i) step();
    EXPECT_EQ(texts(), "T");
}

}  // namespace
}  // namespace view
