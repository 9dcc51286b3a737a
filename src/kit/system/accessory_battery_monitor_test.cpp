#include "kit/system/accessory_battery_monitor.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/sync.h"

namespace orrinvel {
namespace {

using platform::RunLoop;

class AccessoryMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        activity = OrrinvelActivity::make({.workspace = &workspace,
                                           .distributed = &distributed,
                                           .isLocked = [] { return false; }});
        monitor = AccessoryBatteryMonitor::make({.read =
                                                     [this] {
                                                         ++reads;
                                                         if (gated) gate.wait();
                                                         return std::vector{battery(reads.load())};
                                                     },
                                                 .activity = activity,
                                                 .notify = &notify});
    }
    void TearDown() override {
        gated = false;
        gate.signal();
        gate.signal();
        monitor->queue().sync([] {});
    }
    static AccessoryBattery battery(int percent) {
        return AccessoryBattery::make(
            "m", "Mouse", AccessoryBatteryKind::mouse,
            {AccessoryBattery::Part::make(AccessoryPartRole::main, percent, false)});
    }
    void settle() {
        for (int i = 0; i < 2; ++i) {
            monitor->queue().sync([] {});
            RunLoop::main().runUntilIdle();
        }
    }
    void postNotice() { notify.post(platform::accessoryPowerSourceNotification); }

    platform::NotificationCenter workspace, distributed;
    std::shared_ptr<OrrinvelActivity> activity;
    platform::SystemNotify notify;
    platform::Semaphore gate;
    std::atomic<bool> gated{false};
    std::atomic<int> reads{0};
    std::shared_ptr<AccessoryBatteryMonitor> monitor;
};

TEST_F(AccessoryMonitorTest, StartsWithTheFirstKeyAndStopsWithTheLast) {
    int told = 0;
    monitor->observeWillChange([&] { ++told; });
    monitor->setDemand("a", true);
    EXPECT_TRUE(*monitor->isRunning);
    EXPECT_EQ(notify.registrationCount(platform::accessoryPowerSourceNotification), 1u);
    EXPECT_EQ(notify.registrationCount(platform::accessoryPowerAttachNotification), 1u);
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(*monitor->devices, std::vector{battery(1)});
    EXPECT_TRUE(*monitor->hasRead);

    monitor->setDemand("b", true);
    settle();
    EXPECT_EQ(reads, 1) << "a second key neither registers nor reads";
    EXPECT_EQ(monitor->notifyTokenCount(), 2u);

    monitor->setDemand("a", false);
    EXPECT_TRUE(*monitor->isRunning);
    monitor->setDemand("b", false);
    EXPECT_FALSE(*monitor->isRunning);
    EXPECT_EQ(notify.registrationCount(platform::accessoryPowerSourceNotification), 0u);
    EXPECT_TRUE(*monitor->hasRead) << "stopping keeps what was shown";
    EXPECT_EQ(monitor->devices->size(), 1u);
    postNotice();
    settle();
    EXPECT_EQ(reads, 1);
}

TEST_F(AccessoryMonitorTest, NoticesDuringAReadCauseExactlyOneMoreRead) {
    gated = true;
    monitor->setDemand("a", true);
    RunLoop::main().runUntilIdle();
    postNotice();
    notify.post(platform::accessoryPowerAttachNotification);
    RunLoop::main().runUntilIdle();
    gated = false;  // the follow-up reads without waiting
    gate.signal();
    settle();
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(*monitor->devices, std::vector{battery(2)});
}

TEST_F(AccessoryMonitorTest, AReadingFinishedAfterTheLastKeyWentIsDropped) {
    gated = true;
    monitor->setDemand("a", true);
    RunLoop::main().runUntilIdle();
    monitor->setDemand("a", false);
    gate.signal();
    settle();
    EXPECT_TRUE(monitor->devices->empty());
    EXPECT_FALSE(*monitor->hasRead);

    gated = false;
    monitor->setDemand("a", true);
    settle();
    EXPECT_EQ(reads, 2) << "a later start reads again";
    EXPECT_EQ(*monitor->devices, std::vector{battery(2)});
}

TEST_F(AccessoryMonitorTest, AnEqualReadingPublishesNothing) {
    auto same = AccessoryBatteryMonitor::make(
        {.read = [] { return std::vector{battery(5)}; }, .activity = activity, .notify = &notify});
    std::vector<std::string> changes;
    same->devices.willSet().subscribe([&](const auto&) { changes.push_back("devices"); });
    same->setDemand("a", true);
    for (int i = 0; i < 3; ++i) {
        same->queue().sync([] {});
        RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(changes.size(), 1u);
    notify.post(platform::accessoryPowerSourceNotification);
    for (int i = 0; i < 3; ++i) {
        same->queue().sync([] {});
        RunLoop::main().runUntilIdle();
    }
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(*same->hasRead);
}

TEST_F(AccessoryMonitorTest, TheTimerReadsEveryMinuteUnlessPaused) {
    monitor->setDemand("a", true);
    settle();
    RunLoop::main().advance(60);
    settle();
    EXPECT_EQ(reads, 2);
    activity->pause(OrrinvelActivity::Pause::displaysAsleep);
    RunLoop::main().advance(60);
    settle();
    EXPECT_EQ(reads, 2);
    postNotice();
    settle();
    EXPECT_EQ(reads, 3) << "a notice reads even in a pause";
    activity->resume(OrrinvelActivity::Pause::displaysAsleep);
    RunLoop::main().advance(60);
    settle();
    EXPECT_EQ(reads, 4);
}

TEST_F(AccessoryMonitorTest, DemoDataAndFailedRegistrations) {
    monitor->setDemo(std::vector<AccessoryBattery>{});
    EXPECT_TRUE(*monitor->hasRead);
    EXPECT_TRUE(monitor->devices->empty());
    notify.failRegistrationsForTesting(5);
    monitor->setDemand("a", true);
    settle();
    EXPECT_EQ(reads, 0) << "demo data refuses live readings";
    EXPECT_EQ(monitor->notifyTokenCount(), 0u);

    monitor->setDemo(std::nullopt);
    EXPECT_FALSE(*monitor->hasRead);
    settle();
    EXPECT_EQ(reads, 1) << "clearing it while running reads at once";
    EXPECT_EQ(*monitor->devices, std::vector{battery(1)});
    RunLoop::main().advance(60);
    settle();
    EXPECT_EQ(reads, 2) << "the timer still works without notices";
}

}  // namespace
}  // namespace orrinvel
