#include "app/system_watch.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::RunLoop;
using platform::sim::SimDesktop;

class SystemWatchTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        platform::Defaults::setStoreFolder(folder.path() / "preferences");
    }
    void TearDown() override {
        watch.reset();
        RunLoop::main().runUntilIdle();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    // A started watch that counts its change calls.
    void startWatch() {
        watch = KestaSystemWatch::make();
        watch->onChange = [this] { ++changes; };
        watch->startSystemWatch();
    }
    void setStageManager(bool on) {
        auto wm = platform::Defaults::domain("com.apple.WindowManager");
        wm->set("GloballyEnabled", platform::PlistValue::boolean(on));
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<SimDesktop> desktop;
    std::shared_ptr<KestaSystemWatch> watch;
    int changes = 0;
};

TEST_F(SystemWatchTest, ReadsTheMachineOnceWhenMade) {
    desktop->setTrusted(false);
    desktop->setScreenLocked(true);
    setStageManager(true);
    auto w = KestaSystemWatch::make();
    EXPECT_FALSE(w->hasAccessibility());
    EXPECT_TRUE(w->stageManagerOn());
    EXPECT_TRUE(w->screenLocked());
    EXPECT_FALSE(w->screensAsleep());
    EXPECT_FALSE(w->sessionInactive());
    EXPECT_FALSE(w->isObserving());
}

TEST_F(SystemWatchTest, ALockWhileLockedChangesNothingAndTheUnlockDoes) {
    desktop->setScreenLocked(true);
    startWatch();
    desktop->setScreenLocked(true);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 0);
    desktop->setScreenLocked(false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(watch->screenLocked());
}

TEST_F(SystemWatchTest, EachSessionFlagChangeCallsOnceAndARepeatNever) {
    startWatch();
    desktop->setScreenLocked(true);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(changes, 1);

    desktop->screensSleep();  // asleep while locked: the asleep flag changed
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(watch->screensAsleep());
    desktop->screensSleep();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 2);

    desktop->sessionResignActive();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(watch->sessionInactive());
    desktop->sessionResignActive();
    desktop->sessionBecomeActive();
    desktop->screensWake();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 5);
    EXPECT_FALSE(watch->sessionInactive());
    EXPECT_FALSE(watch->screensAsleep());
    EXPECT_TRUE(watch->screenLocked());
}

TEST_F(SystemWatchTest, AnAccessibilityNoticeRereadsTheTrustLater) {
    startWatch();
    desktop->setTrusted(false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(watch->hasAccessibility());
    RunLoop::main().advance(KestaSystemWatch::accessibilityRecheckDelay - 0.01);
    EXPECT_EQ(changes, 0);
    RunLoop::main().advance(0.01);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(watch->hasAccessibility());

    desktop->setTrusted(false);  // a notice without a change
    RunLoop::main().advance(1);
    EXPECT_EQ(changes, 1);
}

TEST_F(SystemWatchTest, ActivationsAndSpaceChangesRereadStageManager) {
    startWatch();
    platform::sim::SimApp app;
    app.bundleIdentifier = "com.example.editor";
    const pid_t pid = desktop->launch(app);
    desktop->activate(pid);
    desktop->changeSpace();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 0);

    setStageManager(true);
    desktop->changeSpace();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(watch->stageManagerOn());

    setStageManager(false);
    watch->recheck();
    EXPECT_EQ(changes, 2);
    watch->recheck();
    EXPECT_EQ(changes, 2);
}

TEST_F(SystemWatchTest, StartingTwiceObservesOnceAndStoppingEndsIt) {
    startWatch();
    watch->startSystemWatch();
    desktop->screensSleep();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 1);

    watch->stop();
    EXPECT_FALSE(watch->isObserving());
    desktop->screensWake();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(watch->screensAsleep());

    watch->startSystemWatch();
    desktop->screensWake();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, 2);
}

TEST_F(SystemWatchTest, AReleasedWatchIgnoresLateNotices) {
    startWatch();
    desktop->setTrusted(false);
    RunLoop::main().runUntilIdle();
    watch.reset();
    desktop->screensSleep();
    RunLoop::main().advance(1);
    EXPECT_EQ(changes, 0);
}

TEST(SessionScreenLockedTest, ReadsBooleansAndIntegersOnly) {
    using platform::InfoDictionary;
    using platform::InfoValue;
    constexpr const char* key = platform::kSessionScreenIsLockedKey;
    struct Case {
        const char* what;
        std::optional<InfoDictionary> session;
        bool locked;
    };
    const Case cases[] = {
        {"no session", std::nullopt, false},
        {"no key", InfoDictionary{{"kCGSSessionOnConsoleKey", true}}, false},
        {"true", InfoDictionary{{key, true}}, true},
        {"false", InfoDictionary{{key, false}}, false},
        {"integer 1", InfoDictionary{{key, 1}}, true},
        {"integer 0", InfoDictionary{{key, 0}}, false},
        {"integer -1", InfoDictionary{{key, -1}}, true},
        {"a real", InfoDictionary{{key, 1.0}}, false},
        {"text", InfoDictionary{{key, "1"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KestaSystemWatch::screenLockedIn(c.session), c.locked);
    }
}

}  // namespace
}  // namespace kesta
