#include "kit/services/orrinvel_activity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/services/kit_values.h"
#include "platform/clock.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sync.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Pause = OrrinvelActivity::Pause;

class OrrinvelActivityTest : public ::testing::Test {
  protected:
    void SetUp() override { desktop = platform::sim::SimDesktop::reset(); }
    void deliver() { RunLoop::main().runUntilIdle(); }

    // A lock notice posted by some other process, reaching only this one.
    void forge(std::string_view name) {
        platform::DistributedNotificationCenter::defaultCenter().NotificationCenter::post(
            platform::Notification{std::string(name), std::nullopt, {}});
    }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
};

TEST_F(OrrinvelActivityTest, WakeHandlersRunOnceInOrderWhenTheLastPauseEnds) {
    auto activity = OrrinvelActivity::make();
    std::vector<std::string> calls;
    activity->onWake([&] { calls.push_back("wake 1"); });
    activity->onWake([&] { calls.push_back("wake 2"); });
    activity->onPause([&] { calls.push_back("pause"); });

    desktop->sleep();
    deliver();
    desktop->setScreenLocked(true);
    deliver();
    desktop->wake();
    deliver();
    EXPECT_EQ(calls, std::vector<std::string>{"pause"});
    EXPECT_EQ(activity->pauses(), std::set<Pause>{Pause::locked});
    EXPECT_FALSE(activity->isActive());

    desktop->setScreenLocked(false);
    deliver();
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "wake 1", "wake 2"}));
    EXPECT_TRUE(activity->isActive());

    // Each reason on its own, and one repeated: one pause and one wake round each.
    calls.clear();
    desktop->screensSleep();
    desktop->screensSleep();
    deliver();
    desktop->screensWake();
    deliver();
    desktop->sessionResignActive();
    deliver();
    EXPECT_EQ(activity->pauses(), std::set<Pause>{Pause::away});
    desktop->sessionBecomeActive();
    deliver();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"pause", "wake 1", "wake 2", "pause", "wake 1", "wake 2"}));
}

TEST_F(OrrinvelActivityTest, LockNoticesCountOnlyWhenTheSessionAgrees) {
    auto activity = OrrinvelActivity::make();
    int pauses = 0, wakes = 0;
    activity->onPause([&] { ++pauses; });
    activity->onWake([&] { ++wakes; });

    forge(OrrinvelActivity::screenLockedNotification);  // the session says unlocked
    deliver();
    EXPECT_TRUE(activity->isActive());
    forge(OrrinvelActivity::screenUnlockedNotification);  // never locked
    deliver();
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(wakes, 0);

    desktop->setScreenLocked(true);
    deliver();
    forge(OrrinvelActivity::screenUnlockedNotification);  // still locked in truth
    deliver();
    EXPECT_FALSE(activity->isActive());
    EXPECT_EQ(wakes, 0);
    desktop->setScreenLocked(false);
    deliver();
    EXPECT_TRUE(activity->isActive());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(wakes, 1);
}

TEST_F(OrrinvelActivityTest, MadeWhileLockedStartsPausedWithoutRunningHandlers) {
    desktop->setScreenLocked(true);
    deliver();
    auto activity = OrrinvelActivity::make();
    EXPECT_FALSE(activity->isActive());
    EXPECT_EQ(activity->pauses(), std::set<Pause>{Pause::locked});
    int wakes = 0;
    activity->onWake([&] { ++wakes; });
    desktop->setScreenLocked(false);
    deliver();
    EXPECT_EQ(wakes, 1);
}

TEST_F(OrrinvelActivityTest, AHandlerAddedDuringARoundFirstRunsAtTheNextTransition) {
    auto activity = OrrinvelActivity::make();
    std::vector<std::string> calls;
    activity->onWake([&] {
        calls.push_back("first");
        activity->onWake([&] { calls.push_back("added"); });
    });
    activity->pause(Pause::asleep);
    activity->resume(Pause::asleep);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    activity->pause(Pause::asleep);
    activity->resume(Pause::asleep);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "added"}));
}

TEST_F(OrrinvelActivityTest, RepeatingTimerSkipsTicksWhilePausedWithoutCatchingUp) {
    auto activity = OrrinvelActivity::make();
    int ticks = 0;
    auto timer = OrrinvelActivity::repeatingTimer(
        60, std::nullopt, [&] { ++ticks; }, activity);
    EXPECT_DOUBLE_EQ(timer.tolerance(), 12);
    EXPECT_DOUBLE_EQ(timer.interval(), 60);
    EXPECT_DOUBLE_EQ(OrrinvelActivity::repeatingTimer(
                         60, 0.0, [] {}, activity)
                         .tolerance(),
                     0);

    RunLoop::main().advance(60);
    EXPECT_EQ(ticks, 1);
    desktop->screensSleep();
    deliver();
    RunLoop::main().advance(180);  // three ticks fall in the displays' sleep
    EXPECT_EQ(ticks, 1);
    desktop->screensWake();
    deliver();
    EXPECT_EQ(ticks, 1);
    RunLoop::main().advance(60);
    EXPECT_EQ(ticks, 2);

    timer.invalidate();
    RunLoop::main().advance(120);
    EXPECT_EQ(ticks, 2);
}

TEST_F(OrrinvelActivityTest, ADestroyedTrackerLeavesNoObserverOrTickBehind) {
    auto& workspace = platform::WorkspaceNotificationCenter::shared();
    auto& distributed = platform::DistributedNotificationCenter::defaultCenter();
    const auto workspaceBefore = workspace.observerCount();
    const auto distributedBefore = distributed.observerCount();
    int ticks = 0;
    ActivityTimer timer;
    {
        auto activity = OrrinvelActivity::make();
        EXPECT_EQ(activity->observerCount(), 8u);
        EXPECT_EQ(workspace.observerCount(), workspaceBefore + 6);
        EXPECT_EQ(distributed.observerCount(), distributedBefore + 2);
        timer = OrrinvelActivity::repeatingTimer(
            10, std::nullopt, [&] { ++ticks; }, activity);
    }
    EXPECT_EQ(workspace.observerCount(), workspaceBefore);
    EXPECT_EQ(distributed.observerCount(), distributedBefore);
    desktop->sleep();
    deliver();
    RunLoop::main().advance(30);  // the tracker is gone: nothing to ask, nothing runs
    EXPECT_EQ(ticks, 0);
}

TEST_F(OrrinvelActivityTest, RunUnlessPausedRunsOnlyWhileActive) {
    auto activity = OrrinvelActivity::make();
    int runs = 0;
    OrrinvelActivity::runUnlessPaused(*activity, [&] { ++runs; });
    activity->pause(Pause::away);
    OrrinvelActivity::runUnlessPaused(*activity, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(OrrinvelActivitySharedTest, MadeOnceWhenEightThreadsAskAtOnce) {
    platform::sim::SimDesktop::reset();
    auto& workspace = platform::WorkspaceNotificationCenter::shared();
    const auto before = workspace.observerCount();
    std::atomic<int> ready{0};
    std::vector<OrrinvelActivity*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < 8) std::this_thread::yield();
            seen[i] = &OrrinvelActivity::shared();
        });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &OrrinvelActivity::shared());
    EXPECT_EQ(OrrinvelActivity::shared().observerCount(), 8u);
    EXPECT_EQ(workspace.observerCount(), before + 6);
}

TEST(KitValuesTest, OwnedQueuesAreLabelledUtilityQueues) {
    EXPECT_EQ(kit::ownedQueueLabel("RepositoriesMonitor"), "app.quennorbask.git");
    EXPECT_EQ(kit::ownedQueueLabel("Nobody"), "");
    for (const auto& q : kit::ownedQueues)
        EXPECT_TRUE(q.label.starts_with(kit::queueLabelPrefix)) << q.label;
    auto queue = kit::makeOwnedQueue(kit::ownedQueueLabel("PhotoSlideshow"));
    EXPECT_EQ(queue->label(), "app.quennorbask.kit.photos");
    EXPECT_EQ(queue->qos(), platform::QualityOfService::utility);
    platform::QualityOfService ran{};
    queue->sync([&] { ran = platform::currentThreadQoS(); });
    EXPECT_EQ(ran, platform::QualityOfService::utility);
    EXPECT_DOUBLE_EQ(kit::timeBase(125, 3), 125.0 / 3.0);
    EXPECT_DOUBLE_EQ(kit::timeBase(125, 0), 1.0);
    EXPECT_LT(kit::initial::statsLastDiskReadTime, -1e308);
}

}  // namespace
}  // namespace orrinvel
