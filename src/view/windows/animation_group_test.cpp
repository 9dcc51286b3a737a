// Window frames in animation groups, the frame constraint, backing alignment and
// the content rectangle, on the simulated desktop and the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/workspace.h"
#include "view/windows/animation_group.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace view {
namespace {

using platform::sim::SimDesktop;
using testing_support::expectRectNear;

constexpr std::uint32_t kTitled = StyleMask::titled | StyleMask::closable | StyleMask::fullSizeContentView;

class AnimationGroupTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        // 1440 × 900 with a 24-point menu bar.
        desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
    }
    void advance(double s) { platform::RunLoop::main().advance(s); }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    void glide(Window& w, Rect to, double duration, std::vector<std::string>& log, std::string name) {
        AnimationContext::runAnimationGroup(
            [&](AnimationContext& c) {
                c.duration = duration;
                c.timingFunction = TimingFunction{0, 0, 1, 1};
                animator(w).setFrame(to, true);
            },
            [&log, name] { log.push_back(name); });
    }
    std::shared_ptr<SimDesktop> desktop;
};

TEST_F(AnimationGroupTest, FrameMovesOnTheCurveAndIsReadableMidway) {
    Window w({.frame = {100, 100, 400, 300}, .styleMask = kTitled});
    w.orderFront();
    std::vector<std::string> log;
    glide(w, {300, 100, 400, 300}, 1.0, log, "done");
    advance(0.5);
    // Linear curve: the frame is where the time says, within one frame of the link.
    EXPECT_NEAR(w.frame().minX(), 200, 200.0 / 60 + 0.01);
    EXPECT_TRUE(log.empty());
    advance(0.6);
    run();
    EXPECT_EQ(w.frame(), (Rect{300, 100, 400, 300}));
    EXPECT_EQ(log, (std::vector<std::string>{"done"}));
}

TEST_F(AnimationGroupTest, InterruptedGroupsStillCompleteAndTheNextStartsWhereTheFrameIs) {
    struct Case {
        std::string name;
        double secondDuration;  // 0: the second group sets the present frame at once
    };
    for (const Case& c : {Case{"new glide", 0.5}, Case{"0-second group", 0}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        Window w({.frame = {100, 100, 400, 300}, .styleMask = kTitled});
        w.orderFront();
        std::vector<std::string> log;
        glide(w, {500, 100, 400, 300}, 1.0, log, "first");
        advance(0.5);
        Rect midway = w.frame();
        ASSERT_GT(midway.minX(), 100);
        ASSERT_LT(midway.minX(), 500);
        Rect second = c.secondDuration > 0 ? Rect{100, 100, 400, 300} : midway;
        glide(w, second, c.secondDuration, log, "second");
        run();
        // The first group ended when the second took over.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "first");
        if (c.secondDuration > 0) {
            advance(1.0 / 60);
            // It starts from where the first one was, not from either end.
            EXPECT_NEAR(w.frame().minX(), midway.minX(), 15);
            advance(1);
            run();
            EXPECT_EQ(w.frame(), second);
        } else {
            advance(1);
            run();
            EXPECT_EQ(w.frame(), midway);
        }
        EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    }
}

TEST_F(AnimationGroupTest, AGroupWithoutChangesCompletesOnTheNextTurn) {
    bool done = false;
    AnimationContext::runAnimationGroup([](AnimationContext&) {}, [&] { done = true; });
    EXPECT_FALSE(done);
    run();
    EXPECT_TRUE(done);
}

// A window that takes every frame as given.
class Unconstrained : public Window {
  public:
    using Window::Window;
    Rect constrainFrameRect(Rect f, const std::optional<platform::Screen>&) const override { return f; }
};

TEST_F(AnimationGroupTest, TitledWindowsAreHeldBelowTheMenuBarUnlessTheyOverrideTheConstraint) {
    const Rect above{100, 700, 400, 300};  // top at 1000, over the menu bar
    Window plain({.frame = above, .styleMask = kTitled});
    plain.orderFront();
    EXPECT_EQ(plain.frame(), (Rect{100, 576, 400, 300}));
    Window borderless({.frame = above, .styleMask = StyleMask::borderless});
    borderless.orderFront();
    EXPECT_EQ(borderless.frame(), above);

    Unconstrained free({.frame = {100, 100, 400, 300}, .styleMask = kTitled});
    free.orderFront();
    std::vector<std::string> log;
    glide(plain, {200, 700, 400, 300}, 0.2, log, "plain");
    glide(free, above, 0.2, log, "free");
    advance(0.5);
    run();
    EXPECT_EQ(plain.frame(), (Rect{200, 576, 400, 300}));
    EXPECT_EQ(free.frame(), above);
}

TEST_F(AnimationGroupTest, BackingAlignmentMovesEachEdgeToTheNearestDevicePixel) {
    struct Case {
        double scale;
        Rect in, out;
    };
    const Case cases[] = {
        {2, {100.3, 200.2, 432.1, 560.4}, {100.5, 200, 432, 560.5}},
        {1, {100.3, 200.2, 432.1, 560.4}, {100, 200, 432, 561}},
        {2, {10.25, 10.75, 20, 20}, {10.5, 11, 20, 20}},  // halves away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SetUp();
        desktop->updateScreen(desktop->simScreens().front().displayID,
                              [&](platform::sim::SimScreen& s) { s.backingScaleFactor = c.scale; });
        Window w({.frame = {100, 100, 400, 300}, .styleMask = kTitled});
        expectRectNear(w.backingAlignedRect(c.in), c.out, 1e-9);
    }
}

TEST_F(AnimationGroupTest, ContentRectOfAFrameLeavesTheTitleBarOutUnlessTheContentFillsTheWindow) {
    Window full({.frame = {0, 0, 400, 300}, .styleMask = kTitled});
    Window framed({.frame = {0, 0, 400, 300}, .styleMask = StyleMask::titled});
    EXPECT_EQ(full.contentRectForFrameRect({10, 20, 432, 560}), (Rect{10, 20, 432, 560}));
    EXPECT_EQ(framed.contentRectForFrameRect({10, 20, 432, 560}), (Rect{10, 20, 432, 560 - kTitleBarHeight}));
}

TEST_F(AnimationGroupTest, ReduceMotionComesFromTheDesktop) {
    EXPECT_FALSE(platform::Workspace::accessibilityDisplayShouldReduceMotion());
    desktop->setReduceMotion(true);
    EXPECT_TRUE(platform::Workspace::accessibilityDisplayShouldReduceMotion());
}

}  // namespace
}  // namespace view
