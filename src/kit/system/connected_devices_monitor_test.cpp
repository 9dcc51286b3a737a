#include "kit/system/connected_devices_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/socket.h>

#include "kit/system/fixture_tree.h"
#include "platform/notifications.h"
#include "platform/run_loop.h"
#include "platform/sync.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Part = ConnectedDevice::Part;

ConnectedDevice device(const std::string& id, int percent) {
    return {id, "Device " + id, ConnectedDeviceKind::mouse,
            {{Part::main, ConnectedDevice::Level::make(percent, false)}}};
}

class DevicesMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        activity = OrrinvelActivity::make({.workspace = &workspace,
                                           .distributed = &distributed,
                                           .isLocked = [] { return false; }});
        monitor = ConnectedDevicesMonitor::make({.read =
                                                     [this] {
                                                         ++reads;
                                                         if (gated) gate.wait();
                                                         std::lock_guard<std::mutex> g(lock);
                                                         return answer;
                                                     },
                                                 .activity = activity,
                                                 .notify = &notify,
                                                 .audio = audio});
    }
    void TearDown() override {
        gated = false;
        gate.signal();
        gate.signal();
        monitor->queue().sync([] {});
    }
    void settle() {
        for (int i = 0; i < 2; ++i) {
            monitor->queue().sync([] {});
            RunLoop::main().runUntilIdle();
        }
    }
    void setAnswer(std::vector<ConnectedDevice> list) {
        std::lock_guard<std::mutex> g(lock);
        answer = std::move(list);
    }

    platform::NotificationCenter workspace, distributed;
    std::shared_ptr<OrrinvelActivity> activity;
    platform::SystemNotify notify;
    std::shared_ptr<ManualAudioDeviceListListeners> audio =
        std::make_shared<ManualAudioDeviceListListeners>();
    platform::Semaphore gate;
    std::atomic<bool> gated{false};
    std::atomic<int> reads{0};
    std::mutex lock;
    std::vector<ConnectedDevice> answer;
    std::shared_ptr<ConnectedDevicesMonitor> monitor;
};

TEST_F(DevicesMonitorTest, WatchesWhileWantedAndDebouncesNotices) {
    monitor->want("a", true);
    monitor->want("a", true);
    EXPECT_TRUE(monitor->isWatching());
    EXPECT_TRUE(monitor->hasAudioWatch());
    EXPECT_EQ(monitor->notifyTokenCount(), 2u);
    RunLoop::main().advance(0);
    settle();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(*monitor->hasRead);  // an empty first answer still counts as read
    EXPECT_TRUE(monitor->devices->empty());
    for (int i = 0; i < 10; ++i) {
        notify.post(i % 2 ? platform::accessoryPowerAttachNotification
                          : platform::accessoryPowerSourceNotification);
        RunLoop::main().advance(0.02);
    }
    audio->fire();
    RunLoop::main().advance(0.25);
    settle();
    EXPECT_EQ(reads, 2);
    monitor->want("a", false);
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_EQ(audio->count(), 0u);
    EXPECT_EQ(notify.registrationCount(platform::accessoryPowerSourceNotification), 0u);
}

TEST_F(DevicesMonitorTest, ANewcomerIsReadAgainAndOnlyALevelChangeIsNot) {
    setAnswer({device("1", 50)});
    monitor->want("a", true);
    RunLoop::main().advance(0);
    settle();
    EXPECT_EQ(monitor->devices->size(), 1u);
    RunLoop::main().advance(2.2);
    settle();
    EXPECT_EQ(reads, 1);
    setAnswer({device("1", 40)});
    RunLoop::main().advance(0.05);
    settle();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(monitor->devices->front().levels.at(Part::main).percent, 40);
    RunLoop::main().advance(10);
    settle();
    EXPECT_EQ(reads, 2);
}

TEST_F(DevicesMonitorTest, AReadFromBeforeARestartIsDropped) {
    setAnswer({device("old", 10)});
    gated = true;
    monitor->want("a", true);
    RunLoop::main().advance(0);
    while (reads.load() == 0) std::this_thread::yield();  // the read is under way
    monitor->want("a", false);
    monitor->want("a", true);
    setAnswer({device("new", 20)});
    gated = false;
    gate.signal();
    RunLoop::main().advance(0);
    settle();
    ASSERT_EQ(monitor->devices->size(), 1u);
    EXPECT_EQ(monitor->devices->front().id, "new");
}

TEST_F(DevicesMonitorTest, PausesSkipReadsAndTheWakeReadsAgain) {
    monitor->want("a", true);
    activity->pause(OrrinvelActivity::Pause::displaysAsleep);
    RunLoop::main().advance(0);
    settle();
    EXPECT_EQ(reads, 0);
    activity->resume(OrrinvelActivity::Pause::displaysAsleep);
    RunLoop::main().advance(0.25);
    settle();
    EXPECT_EQ(reads, 1);
}

TEST_F(DevicesMonitorTest, DemonstrationData) {
    monitor->want("a", true);
    monitor->setDemo(std::vector{device("demo", 77)});
    EXPECT_FALSE(monitor->isWatching());
    EXPECT_TRUE(*monitor->hasRead);
    EXPECT_EQ(monitor->devices->front().id, "demo");
    monitor->setDemo(std::nullopt);
    EXPECT_TRUE(monitor->devices->empty());
    EXPECT_FALSE(*monitor->hasRead);
    EXPECT_TRUE(monitor->isWatching());
}

TEST_F(DevicesMonitorTest, HIDServicesComingAndGoingReadAgain) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends), 0);
    platform::UniqueFd kernelSide(ends[1]);
    testing::FixtureTree tree;
    auto power = platform::SysfsPowerSources::make(tree / "sys", [fd = ends[0]] {
        return platform::UniqueFd(fd);
    });
    auto watched = ConnectedDevicesMonitor::make({.read = [this] { ++reads; return std::vector<ConnectedDevice>{}; },
                                                  .activity = activity,
                                                  .notify = &notify,
                                                  .hidChanges = power});
    watched->want("a", true);
    EXPECT_TRUE(watched->hasPeripheralWatch());
    RunLoop::main().advance(0);
    auto drain = [&] {
        for (int i = 0; i < 3; ++i) {
            watched->queue().sync([] {});
            RunLoop::main().runUntilIdle();
        }
    };
    drain();
    EXPECT_EQ(reads, 1);
    const std::string event("add@/devices/x/power_supply/hid-aa:bb\0SUBSYSTEM=power_supply\0", 61);
    ASSERT_GT(::send(kernelSide.get(), event.data(), event.size(), 0), 0);
    drain();
    RunLoop::main().advance(0.25);
    drain();
    EXPECT_EQ(reads, 2);
    watched->want("a", false);
    EXPECT_FALSE(watched->hasPeripheralWatch());
}

TEST(AudioPropertyWatchTest, ACallbackAfterCancelTouchesNothing) {
    ManualAudioDeviceListListeners listeners;
    int calls = 0;
    auto watch = AudioPropertyWatch::make(listeners, platform::mainQueue(), [&] { ++calls; });
    ASSERT_TRUE(watch);
    listeners.fire();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    auto inFlight = listeners.listeners();  // a call the registry had already begun
    listeners.fire();                       // queued before the cancel
    watch->cancel();
    watch->cancel();
    watch.reset();
    for (const auto& listener : inFlight) (*listener)();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(listeners.count(), 0u);
    listeners.setFailure(-50);
    EXPECT_EQ(AudioPropertyWatch::make(listeners, platform::mainQueue(), [] {}), nullptr);
}

}  // namespace
}  // namespace orrinvel
