#include "kit/services/accessibility_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace orrinvel {
namespace {

using platform::RunLoop;
using Change = AccessibilityAccess::GrantWatch::Change;

// A watcher over a trust flag the test sets, on centres of its own.
class AccessibilityWatcherTest : public ::testing::Test {
  protected:
    std::shared_ptr<AccessibilityWatcher> makeWatcher() {
        auto w = AccessibilityWatcher::make(
            {.check = [this] { return trusted; }, .systemCenter = &system, .appCenter = &app});
        changes = {};
        w->changed.subscribe([this](const bool& now) { changes.push_back(now); });
        return w;
    }
    void notice() {
        system.post(AccessibilityAccess::changedNotification());
        RunLoop::main().runUntilIdle();
    }

    bool trusted = false;
    platform::NotificationCenter system;
    platform::NotificationCenter app;
    std::vector<bool> changes;
};

TEST_F(AccessibilityWatcherTest, AGrantSoonAfterTheNoticeIsSeenByTheLaterSettleRead) {
    auto watcher = makeWatcher();
    watcher->start();
    notice();  // at 0: still missing
    RunLoop::main().advance(0.7);
    trusted = true;  // granted without a notice of its own
    RunLoop::main().advance(0.79);
    EXPECT_FALSE(*watcher->isGranted);  // the 0.5 s read came before the grant
    RunLoop::main().advance(0.01);      // 1.5 s after the notice
    EXPECT_TRUE(*watcher->isGranted);
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_FALSE(watcher->isPolling());
}

TEST_F(AccessibilityWatcherTest, PollsOnlyWhileWatchingAndMissing) {
    auto watcher = makeWatcher();
    EXPECT_FALSE(watcher->isPolling());  // made while missing, not started
    watcher->start();
    EXPECT_TRUE(watcher->isPolling());
    RunLoop::main().advance(2);
    trusted = true;
    RunLoop::main().advance(2);  // the next poll tick sees it
    EXPECT_TRUE(*watcher->isGranted);
    EXPECT_FALSE(watcher->isPolling());

    trusted = false;
    notice();  // a revoke: polling again, one change per real change
    EXPECT_TRUE(watcher->isPolling());
    RunLoop::main().advance(10);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    watcher->stop();
    EXPECT_FALSE(watcher->isPolling());
    EXPECT_FALSE(watcher->isWatching());
}

TEST_F(AccessibilityWatcherTest, ThreeReadsOfOneNewStatePublishItOnce) {
    auto watcher = makeWatcher();
    int willChange = 0;
    watcher->observeWillChange([&] { ++willChange; });
    watcher->start();
    trusted = true;
    notice();
    RunLoop::main().advance(2);
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(willChange, 1);
    EXPECT_EQ(watcher->refresh(), std::nullopt);
    trusted = false;
    EXPECT_EQ(watcher->refresh(), std::optional<Change>(Change::revoked));
}

TEST_F(AccessibilityWatcherTest, StartTwiceObservesOnceAndStopRemovesEverything) {
    auto watcher = makeWatcher();
    watcher->start();
    watcher->start();
    EXPECT_EQ(watcher->observerCount(), 2u);
    EXPECT_EQ(system.observerCount(), 1u);
    EXPECT_EQ(app.observerCount(), 1u);
    watcher->stop();
    EXPECT_EQ(system.observerCount(), 0u);
    EXPECT_EQ(app.observerCount(), 0u);

    // Started again: registered again and the state read again.
    trusted = true;
    watcher->start();
    EXPECT_EQ(system.observerCount(), 1u);
    EXPECT_TRUE(*watcher->isGranted);
    trusted = false;
    app.post(NSApplicationDidBecomeActiveNotification);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(*watcher->isGranted);
}

TEST_F(AccessibilityWatcherTest, ADestroyedWatcherLeavesNoObserverTimerOrSettleRead) {
    int reads = 0;
    {
        auto watcher = AccessibilityWatcher::make({.check =
                                                       [&] {
                                                           ++reads;
                                                           return false;
                                                       },
                                                   .systemCenter = &system,
                                                   .appCenter = &app});
        watcher->start();
        system.post(AccessibilityAccess::changedNotification());
        RunLoop::main().runUntilIdle();
    }
    const int atDestruction = reads;
    EXPECT_EQ(system.observerCount(), 0u);
    EXPECT_EQ(app.observerCount(), 0u);
    RunLoop::main().advance(10);
    EXPECT_EQ(reads, atDestruction);
}

TEST(AccessibilityAccessTest, GrantWatchTurnsReadingsIntoChanges) {
    AccessibilityAccess::GrantWatch watch{false};
    EXPECT_EQ(watch.update(false), std::nullopt);
    EXPECT_EQ(watch.update(true), std::optional<Change>(Change::granted));
    EXPECT_EQ(watch, AccessibilityAccess::GrantWatch{true});
    EXPECT_EQ(watch.update(false), std::optional<Change>(Change::revoked));
    EXPECT_EQ(Change::fromRaw("granted"), std::optional<Change>(Change::granted));
    EXPECT_EQ(Change::fromRaw("revoked"), std::optional<Change>(Change::revoked));
    EXPECT_EQ(Change::fromRaw("Granted"), std::nullopt);
    EXPECT_EQ(Change(Change::revoked).rawValue(), "revoked");
}

TEST(AccessibilityAccessTest, TrustPromptAndSettingsGoToTheDesktop) {
    auto desktop = platform::sim::SimDesktop::reset();
    desktop->setTrusted(false);
    EXPECT_FALSE(AccessibilityAccess::isTrusted());
    EXPECT_FALSE(AccessibilityAccess::requestTrust());
    EXPECT_EQ(desktop->trustPromptCount(), 1);
    desktop->setTrusted(true);
    EXPECT_TRUE(AccessibilityAccess::isTrusted());
    AccessibilityAccess::openSettings();
    EXPECT_EQ(desktop->openedURLs(),
              std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    EXPECT_EQ(AccessibilityAccess::changedNotification(), "com.apple.accessibility.api");
}

TEST(AccessibilityAccessTest, SharedWatcherFollowsTheDesktopsTrust) {
    auto desktop = platform::sim::SimDesktop::reset();
    desktop->setTrusted(false);
    auto& watcher = AccessibilityWatcher::shared();
    watcher.start();
    EXPECT_FALSE(*watcher.isGranted);
    EXPECT_DOUBLE_EQ(watcher.pollInterval(), 2.0);
    desktop->setTrusted(true);  // posts the system's notice
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(*watcher.isGranted);
    watcher.stop();
}

}  // namespace
}  // namespace orrinvel
