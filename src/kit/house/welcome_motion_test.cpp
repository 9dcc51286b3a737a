// The welcome curve, the spring and the step transition, and a step's entrance
// on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/house/welcome_motion.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/host.h"
#include "view/state.h"

namespace house {
namespace {

namespace M = HouseWelcomeMotion;
using namespace view;

TEST(WelcomeMotionTest, CurveProgress) {
    struct Case {
        double x, y;
    };
    for (Case c : {Case{0, 0}, {-1, 0}, {0.25, 0.5527}, {0.5, 0.8725}, {1, 1}, {2, 1}, {NAN, 0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(M::curveProgress(c.x), c.y, 1e-4);
    }
    // The animation curve the layer runs is the same curve.
    EXPECT_NEAR(M::curve(1).progress(0.25), M::curveProgress(0.25), 1e-6);
}

TEST(WelcomeMotionTest, SpringProgressStartsAtZeroAndApproachesOne) {
    EXPECT_EQ(M::springProgress(0, 0.4), 0);
    EXPECT_LT(M::springProgress(0.1, 0.4), M::springProgress(0.2, 0.4));
    EXPECT_NEAR(M::springProgress(3, 0.4), 1, 1e-9);
}

TEST(WelcomeMotionTest, StepTransitionTimings) {
    const double D = M::resizeDuration;
    struct Case {
        const char* name;
        std::optional<bool> forward;
        double dy;
    };
    for (const Case& c : {Case{"forward", true, 8}, Case{"back", false, -8}, Case{"no direction", std::nullopt, 0}}) {
        SCOPED_TRACE(c.name);
        Transition t = M::stepTransition(c.forward, false);
        EXPECT_TRUE(t.insertion.opacity);
        EXPECT_EQ(t.insertion.dx, 0);
        EXPECT_EQ(t.insertion.dy, c.dy);
        const Animation& in = *t.insertion.animation;
        EXPECT_EQ(in.progress(0.0995), 0);  // transparent until 0.28 D (0.0996 s)
        EXPECT_NEAR(in.progress(0.2277), 0.8725, 0.02 / 8);
        EXPECT_NEAR(c.dy * (1 - in.progress(0.2277)), c.dy * 0.1275, 0.02);
        EXPECT_TRUE(in.isFinished(D + 1e-9));
        const Animation& out = *t.removal.animation;
        EXPECT_EQ(t.removal.dy, 0);
        EXPECT_FALSE(out.isFinished(0.1));
        EXPECT_TRUE(out.isFinished(0.1068));
    }
    Transition reduced = M::stepTransition(true, true);
    EXPECT_EQ(reduced.insertion.dy, 0);
    EXPECT_EQ(reduced.insertion.animation->progress(0.05), 0);
    EXPECT_FALSE(reduced.insertion.animation->isFinished(0.199));
    EXPECT_TRUE(reduced.insertion.animation->isFinished(0.2));
    EXPECT_FALSE(reduced.removal.animation->isFinished(0.089));
    EXPECT_TRUE(reduced.removal.animation->isFinished(0.09));
}

TEST(WelcomeMotionTest, ANewStepRisesIntoPlaceFromBelow) {
    platform::sim::SimDesktop::reset()->addScreen({.frame = {0, 0, 800, 600}});
    State<int> step(0);
    ViewHost host;
    host.setRoot(StatefulView<int>("Steps", 0, [&](State<int> s, const Environment&) {
        step = s;
        View page = Text("Step " + std::to_string(s())).frame(200, 100);
        return ZStack(Alignment::top(), transition(page, M::stepTransition(true, false)).id("step" + std::to_string(s())));
    }));
    host.layout({200, 300});
    Rect rest = host.find("step0")->frame;
    withAnimation(Animation::linear(M::resizeDuration), [&] { step.set(1); });
    host.update();
    const Element* incoming = host.find("step1");
    ASSERT_NE(incoming, nullptr);
    EXPECT_NEAR(incoming->frame.minY() - rest.minY(), 8, 1e-9);
    platform::RunLoop::main().advance(M::resizeDuration + 0.05);
    EXPECT_EQ(host.find("step1")->frame, rest);
    EXPECT_EQ(host.find("step0"), nullptr);
}

}  // namespace
}  // namespace house
