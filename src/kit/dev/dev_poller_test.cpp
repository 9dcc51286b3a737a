#include "kit/dev/dev_poller.h"

#include <gtest/gtest.h>

#include "platform/run_loop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Pause = OrrinvelActivity::Pause;

class DevPollerTest : public ::testing::Test {
  protected:
    std::shared_ptr<OrrinvelActivity> activity = OrrinvelActivity::make();
    int looks = 0;
    std::shared_ptr<DevPoller> poller = DevPoller::make([this] { ++looks; }, 100, activity);
};

TEST_F(DevPollerTest, TheFirstKeyLooksAndStartsTheTimerAndTheLastStopsIt) {
    poller->setDemand("a", true);
    EXPECT_EQ(looks, 1);
    EXPECT_TRUE(poller->hasTimer());
    EXPECT_DOUBLE_EQ(poller->timerTolerance(), 20);
    poller->setDemand("b", true);
    poller->setDemand("a", true);
    EXPECT_EQ(looks, 1);
    RunLoop::main().advance(100);
    EXPECT_EQ(looks, 2);
    poller->setDemand("a", false);
    poller->setDemand("missing", false);
    EXPECT_TRUE(poller->hasTimer());
    poller->setDemand("b", false);
    EXPECT_FALSE(poller->hasTimer());
    RunLoop::main().advance(50);
    EXPECT_EQ(looks, 2);
    // Demand again 50 s after the last look: too soon for a look, the timer starts.
    poller->setDemand("a", true);
    EXPECT_EQ(looks, 2);
    EXPECT_TRUE(poller->hasTimer());
}

TEST_F(DevPollerTest, AWakeLooksOnlyWhenTheLastLookIsOldEnough) {
    struct Case {
        double sinceLook;
        int looks;
    };
    for (const Case c : {Case{70, 0}, Case{80, 1}}) {
        SCOPED_TRACE(c.sinceLook);
        looks = 0;
        auto p = DevPoller::make([this] { ++looks; }, 100, activity);
        p->setDemand("a", true);
        looks = 0;
        activity->pause(Pause::asleep);
        RunLoop::main().advance(c.sinceLook);
        activity->resume(Pause::asleep);
        EXPECT_EQ(looks, c.looks);
    }
}

TEST_F(DevPollerTest, TicksIdleWhilePausedAndANewIntervalTakesEffectOnSchedule) {
    poller->setDemand("a", true);
    activity->pause(Pause::locked);
    RunLoop::main().advance(300);
    EXPECT_EQ(looks, 1);
    poller->lookIfDue();  // paused: nothing
    EXPECT_EQ(looks, 1);
    poller->lookNow();  // whatever the pauses
    EXPECT_EQ(looks, 2);
    activity->resume(Pause::locked);  // just looked: the wake runs nothing
    EXPECT_EQ(looks, 2);
    poller->interval = 10;
    poller->schedule();
    RunLoop::main().advance(10);
    EXPECT_EQ(looks, 3);
    EXPECT_DOUBLE_EQ(poller->timerInterval(), 10);
}

TEST_F(DevPollerTest, AGonePollerLeavesAWakeHandlerThatDoesNothing) {
    poller->setDemand("a", true);
    poller.reset();
    activity->pause(Pause::away);
    RunLoop::main().advance(500);
    activity->resume(Pause::away);
    EXPECT_EQ(looks, 1);
}

}  // namespace
}  // namespace orrinvel
