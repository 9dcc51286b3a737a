// The welcome resizer on the simulated desktop and the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/house/welcome_motion.h"
#include "kit/house/welcome_resizer.h"
#include "kit/house/welcome_stage.h"
#include "kit/house/welcome_window.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/render/display_list.h"
#include "view/render/kept_layer.h"
#include "view/render/test_support.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace house {
namespace {

using namespace view;
using platform::sim::SimDesktop;
constexpr double D = HouseWelcomeMotion::resizeDuration;
// Frames on whole device pixels, so that alignment leaves them as they are.
const Rect kStart{519, 251, 432, 560};

class ResizerTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        // Visible frame (0, 76, 1470, 843): a 37-point menu bar and a Dock below.
        desktop->addScreen({.frame = {0, 0, 1470, 956}, .visibleFrame = {0, 76, 1470, 843}});
        window = std::make_shared<HouseWelcomeWindow>("Welcome");
        stage = std::make_shared<HouseWelcomeStage>(ColorFill(ColorValue(Color::white())).id("step"));
        window->setContentView(stage);
        window->setFrame(kStart);
        resizer = HouseWelcomeResizer::make(window, [this] { ++settled; });
        settled = 0;
        reduced = false;
        resizer->reducesMotion = [this] { return reduced; };
    }
    void advance(double s) { platform::RunLoop::main().advance(s); }
    void run() { platform::RunLoop::main().runUntilIdle(); }

    std::shared_ptr<SimDesktop> desktop;
    std::shared_ptr<HouseWelcomeWindow> window;
    std::shared_ptr<HouseWelcomeStage> stage;
    std::shared_ptr<HouseWelcomeResizer> resizer;
    int settled = 0;
    bool reduced = false;
};

TEST_F(ResizerTest, MovesAtOnceOrGlide) {
    const Rect taller{519, 111, 432, 700};
    struct Case {
        const char* name;
        bool visible, animatesHidden, reduced, animated;
        bool glides;
    };
    const Case cases[] = {
        {"visible", true, false, false, true, true},
        {"not animated", true, false, false, false, false},
        {"hidden", false, false, false, true, false},
        {"hidden, animates hidden", false, true, false, true, true},
        {"reduced motion", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.visible) window->orderFront();
        resizer->animatesHidden = c.animatesHidden;
        reduced = c.reduced;
        resizer->move(c.animated, taller);
        run();
        EXPECT_EQ(resizer->isMoving(), c.glides);
        EXPECT_EQ(settled, c.glides ? 0 : 1);
        EXPECT_EQ(window->frame() == taller, !c.glides);
        advance(D + 0.05);
        run();
        EXPECT_FALSE(resizer->isMoving());
        EXPECT_EQ(settled, 1);
        EXPECT_EQ(window->frame(), taller);
        EXPECT_EQ(stage->heldSize(), (Size{432, 700}));
    }
}

TEST_F(ResizerTest, TheHeldPageIsCompositedWhileTheWindowGlidesAndDrawnAsItStandsOnceSettled) {
    // A page with detail in its pixels: a picture, rounded shapes and a line of text.
    auto page = std::make_shared<HouseWelcomeStage>(
        VStack(VStackOptions{.spacing = 8},
               Image(testing_support::detailedPicture(), {.resizable = true}).frame(120, 80),
               ShapeView(Shape::roundedRectangle(10)).fill(ColorValue(Color::rgb255(40, 110, 220))).frame(200, 40),
               Text("A page at rest"))
            .padding(20));
    window->setContentView(page);
    window->orderFront();
    run();
    resizer->move(true, {519, 111, 472, 700});
    EXPECT_TRUE(page->content->drawsAsLayer());
    const std::uint64_t before = keptLayersDrawn();
    for (double t = 0; t < D + 0.05; t += 1.0 / 60) {
        advance(1.0 / 60);
        window->render(2);
    }
    run();
    // Drawn once the page had come again, then moved.
    EXPECT_GT(keptLayersDrawn(), before);
    EXPECT_EQ(settled, 1);
    EXPECT_FALSE(page->content->drawsAsLayer());
    // Settled, the frame is the plain play's, pixel for pixel.
    const auto drawn = testing_support::pixelsOf(window->render(2).get());
    setFastPaths(false);
    const auto plain = testing_support::pixelsOf(window->render(2).get());
    setFastPaths(true);
    EXPECT_TRUE(drawn == plain);
}

TEST_F(ResizerTest, AMoveToThePresentFrameSettlesOnceWithoutMoving) {
    window->orderFront();
    resizer->move(true, kStart);
    run();
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_FALSE(window->isAnimating());
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(stage->heldSize(), (Size{432, 560}));
    EXPECT_EQ(window->frame(), kStart);
}

TEST_F(ResizerTest, TwoMovesInQuickSuccessionSettleOnceAfterTheSecond) {
    window->orderFront();
    resizer->move(true, {519, 111, 432, 700});
    advance(0.1);
    resizer->move(true, {519, 151, 432, 660});
    advance(D - 0.05);
    run();
    EXPECT_EQ(settled, 0);
    EXPECT_TRUE(resizer->isMoving());
    advance(0.1);
    run();
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(window->frame(), (Rect{519, 151, 432, 660}));
}

TEST_F(ResizerTest, StopEndsTheGlideWhereTheWindowIs) {
    window->orderFront();
    resizer->move(true, {519, 111, 432, 700});
    advance(0.1);
    resizer->stop();
    Rect there = window->frame();
    EXPECT_GT(there.height(), 560);
    EXPECT_LT(there.height(), 700);
    advance(1);
    run();
    EXPECT_EQ(settled, 0);
    EXPECT_FALSE(resizer->isMoving());
    EXPECT_EQ(window->frame(), there);
}

TEST_F(ResizerTest, TargetsAreAlignedToDevicePixels) {
    resizer->move(false, {100.3, 200.2, 432.1, 560.4});
    EXPECT_EQ(window->frame(), (Rect{100.5, 200, 432, 560.5}));
}

TEST_F(ResizerTest, TheStepKeepsTheTallerSizeTopAlignedAndIsNotLaidOutWhileTheWindowGrows) {
    window->orderFront();
    // Start so that a display-link frame lands at half the duration.
    double now = platform::mediaTime();
    double t0 = std::ceil((now + D / 2) * 60 + 1) / 60 - D / 2;
    advance(t0 - now);
    run();
    long layouts = stage->content->layoutCount();
    resizer->move(true, {519, 111, 432, 700});
    // From the first frame on the step is 700 tall with its top on the window's top.
    EXPECT_EQ(stage->content->frame(), (Rect{0, -140, 432, 700}));
    advance(D / 2 + 0.001);  // the frame at D / 2 is drawn
    EXPECT_NEAR(window->frame().height(), 682.15, 0.5);
    EXPECT_NEAR(window->frame().maxY(), kStart.maxY(), 0.5);
    const Element* step = window->host().find("step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->frame.minY(), 0);
    EXPECT_EQ(step->frame.height(), 700);
    advance(D);
    run();
    // One layout for the taller size, none while the window glided.
    EXPECT_EQ(stage->content->layoutCount(), layouts + 1);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(stage->content->frame(), stage->bounds());
    EXPECT_EQ(stage->bounds(), (Rect{0, 0, 432, 700}));
}

TEST_F(ResizerTest, AnAnimatedMoveAboveTheMenuBarLandsExactlyUnlessTheWindowIgnoresTheFlag) {
    const Rect above{519, 700, 432, 560};  // top at 1260, over the menu bar at 919
    window->orderFront();
    resizer->move(true, above);
    advance(D + 0.05);
    run();
    EXPECT_EQ(window->frame(), above);

    struct Stubborn : HouseWelcomeWindow {
        Stubborn() : HouseWelcomeWindow("Welcome") {}
        Rect constrainFrameRect(Rect f, const std::optional<platform::Screen>& s) const override {
            return Window::constrainFrameRect(f, s);
        }
    };
    auto stubborn = std::make_shared<Stubborn>();
    stubborn->setFrame(kStart);
    stubborn->orderFront();
    auto r = HouseWelcomeResizer::make(stubborn, {});
    r->reducesMotion = [] { return false; };
    r->move(true, above);
    advance(D + 0.05);
    run();
    EXPECT_EQ(stubborn->frame().maxY(), 919);
}

TEST_F(ResizerTest, NothingHappensOnceTheWindowIsGone) {
    window->orderFront();
    resizer->move(true, {519, 111, 432, 700});
    advance(0.05);
    window.reset();
    advance(1);
    run();
    resizer->move(true, kStart);
    resizer->stop();
    EXPECT_EQ(settled, 0);
}

TEST_F(ResizerTest, ByDefaultReduceMotionComesFromTheWorkspace) {
    auto plain = HouseWelcomeResizer::make(window, {});
    EXPECT_FALSE(plain->reducesMotion());
    desktop->setReduceMotion(true);
    EXPECT_TRUE(plain->reducesMotion());
}

}  // namespace
}  // namespace house
