#include "app/kesta_relaunch.h"

#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/relaunch_test_support.h"
#include "kit/services/launch_reason.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::PlistValue;
using platform::testing_support::TemporaryFolder;
using testing::HasSubstr;
using Decision = AccessGrantWatch::Decision;

TEST(AccessGrantWatch, DecidesPerReport) {
    struct Case {
        const char* name;
        bool launchedTrusted, flagAtLaunch;
        std::vector<std::pair<bool, Decision>> reports;
    };
    const Case cases[] = {
        {"fresh grant relaunches once", false, false,
         {{true, Decision::relaunch}, {true, Decision::none}, {false, Decision::none}, {true, Decision::none}}},
        {"started by a relaunch without the permission: only the tap", true && false, true,
         {{true, Decision::remakeTap}, {false, Decision::none}, {true, Decision::remakeTap}}},
        {"launched trusted: a new grant after a withdrawal", true, false,
         {{true, Decision::none}, {false, Decision::none}, {true, Decision::relaunch}}},
        {"launched trusted after a relaunch", true, true, {{false, Decision::none}, {true, Decision::relaunch}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessGrantWatch watch(c.launchedTrusted, c.flagAtLaunch);
        for (const auto& [trusted, expected] : c.reports) EXPECT_EQ(rawValue(watch.update(trusted)), rawValue(expected));
    }
    AccessGrantWatch failed(false, false);
    EXPECT_EQ(failed.update(true), Decision::relaunch);
    failed.markFailed();
    EXPECT_EQ(failed.update(false), Decision::none);
    EXPECT_EQ(failed.update(true), Decision::remakeTap);
}

TEST(KestaRelaunchArgument, OnlyAPositiveIdOfAnotherProcessCounts) {
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::optional<PlistValue> value;
        std::optional<pid_t> expected;
    };
    const Case cases[] = {
        {PlistValue::string("4242"), 4242},
        {PlistValue::string("+4242"), 4242},
        {PlistValue::integer(4242), 4242},
        {PlistValue::string(self), std::nullopt},
        {PlistValue::string("0"), std::nullopt},
        {PlistValue::string("-7"), std::nullopt},
        {PlistValue::string("42x"), std::nullopt},
        {PlistValue::string(" 42"), std::nullopt},
        {PlistValue::string("+"), std::nullopt},
        {PlistValue::string("99999999999"), std::nullopt},
        {PlistValue::boolean(true), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? platform::describe(*c.value) : "(absent)");
        PlistValue::Dictionary arguments;
        if (c.value) arguments["kestaRelaunchedFrom"] = *c.value;
        EXPECT_EQ(KestaRelaunch::relaunchedFromArgument(arguments), c.expected);
    }
}

class KestaRelaunchTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::Defaults::setStoreFolder(temp_.path());
        platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
        relaunch_.hooks.accessDescription = [] { return std::string("ax test"); };
        relaunch_.hooks.remakeEventTap = [this] { ++tapsRemade_; };
        relaunch_.hooks.engineLog = [this](const std::string& line) { engineLog_.push_back(line); };
        SettingsWindowController::shared().window.reset();
        KestaWelcomeLink::shared() = {};
    }
    void TearDown() override {
        platform::Defaults::setStoreFolder(std::nullopt);
        KestaWelcomeLink::shared() = {};
    }
    // A welcome that shows and would reopen at `step` after the relaunch.
    void showWelcome(std::string step) {
        KestaWelcomeLink& link = KestaWelcomeLink::shared();
        link.isShowing = [] { return true; };
        link.prepareForRelaunch = [step] { return std::optional<std::string>(step); };
        link.resumeAfterRelaunchFailed = [this] { ++welcomeResumes_; };
    }
    int welcomeResumes_ = 0;
    platform::Defaults store() { return platform::Defaults::standard(); }
    bool lineContains(const std::string& text) {
        for (const auto& e : relaunch_.events())
            if (e.find(text) != std::string::npos) return true;
        return false;
    }

    TemporaryFolder temp_;
    KestaRelaunch relaunch_;
    int tapsRemade_ = 0;
    std::vector<std::string> engineLog_;
};

TEST_F(KestaRelaunchTest, AFailedRelaunchRemovesTheKeysAndTheMarkAndRemakesTheTap) {
    std::vector<std::string> asked;
    relaunch_.hooks.openNewCopy = [&](std::vector<std::string> arguments, bool, auto completion) {
        asked = arguments;
        completion(platform::Unexpected<std::string>{"no such application"});
    };
    store().set(KestaRelaunch::settingsKey, PlistValue::string("about"));  // left from an earlier relaunch
    relaunch_.accessibilityChanged(false);
    relaunch_.accessibilityChanged(true);
    EXPECT_TRUE(*relaunch_.isPending);
    EXPECT_EQ(store().boolValue(KestaRelaunch::forAccessKey), true);
    EXPECT_FALSE(store().object(KestaRelaunch::settingsKey)) << "the settings window is closed";
    EXPECT_TRUE(SystemSettingsGuide::shared().panelShown);
    platform::RunLoop::main().advance(2.1);
    EXPECT_TRUE(asked.empty()) << "2.2 s without the welcome";
    platform::RunLoop::main().advance(0.1);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_THAT(asked, testing::ElementsAre("-kestaRelaunchedFrom", std::to_string(::getpid())));
    EXPECT_FALSE(*relaunch_.isPending);
    for (auto key : {KestaRelaunch::forAccessKey, KestaRelaunch::welcomeStepKey, KestaRelaunch::settingsKey,
                     orrinvel::LaunchReason::relaunchMarkKey})
        EXPECT_FALSE(store().object(key)) << key;
    EXPECT_FALSE(SystemSettingsGuide::shared().panelShown);
    EXPECT_EQ(tapsRemade_, 0);
    platform::RunLoop::main().advance(1.0);
    EXPECT_EQ(tapsRemade_, 1);
    // Withdrawn and granted again: no relaunch, only the tap.
    relaunch_.accessibilityChanged(false);
    relaunch_.accessibilityChanged(true);
    EXPECT_TRUE(lineContains("in a copy that won't relaunch (its relaunch failed): its tap is made again"));
    platform::RunLoop::main().advance(3);
    EXPECT_EQ(tapsRemade_, 2);
    EXPECT_FALSE(*relaunch_.isPending);
    EXPECT_THAT(engineLog_, testing::Contains(HasSubstr("access: relaunch failed: no such application")));
}

TEST_F(KestaRelaunchTest, TheWelcomeStepIsSavedAndTheRelaunchComesSooner) {
    showWelcome("shortcuts");
    int opened = 0;
    relaunch_.hooks.openNewCopy = [&](auto, bool activate, auto completion) {
        ++opened;
        EXPECT_TRUE(activate);
        completion(std::optional<pid_t>(4242));
    };
    bool terminated = false;
    relaunch_.hooks.terminate = [&] { terminated = true; };
    relaunch_.accessibilityChanged(false);
    relaunch_.accessibilityChanged(true);
    EXPECT_EQ(store().stringValue(KestaRelaunch::welcomeStepKey), std::optional<std::string>("shortcuts"));
    platform::RunLoop::main().advance(1.0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(store().dateValue(orrinvel::LaunchReason::relaunchMarkKey) || store().object(orrinvel::LaunchReason::relaunchMarkKey));
    EXPECT_TRUE(lineContains("the new copy (4242) is open: quitting"));
    EXPECT_EQ(relaunch_.reopenWelcomeStep(), std::optional<std::string>("shortcuts"));
    EXPECT_FALSE(store().object(KestaRelaunch::welcomeStepKey));
    EXPECT_TRUE(lineContains("the welcome opens again at shortcuts"));
    EXPECT_EQ(relaunch_.reopenWelcomeStep(), std::nullopt) << "read once";
}

TEST_F(KestaRelaunchTest, AFailedRelaunchBringsAShowingWelcomeBack) {
    showWelcome("mactiling");
    relaunch_.hooks.openNewCopy = [](auto, bool, auto completion) {
        completion(platform::Unexpected<std::string>{"no such application"});
    };
    relaunch_.accessibilityChanged(false);
    relaunch_.accessibilityChanged(true);
    EXPECT_EQ(store().stringValue(KestaRelaunch::welcomeStepKey), std::optional<std::string>("mactiling"));
    platform::RunLoop::main().advance(1.0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(welcomeResumes_, 1);
    EXPECT_FALSE(store().object(KestaRelaunch::welcomeStepKey));
}

TEST_F(KestaRelaunchTest, ReopeningSettingsFollowsTheStoredPlace) {
    struct Case {
        const char* stored;
        bool shown;
        KestaSettingsSection section;
        bool open;
    };
    const Case cases[] = {
        {"general.access", true, KestaSettingsSection::general, true},
        {"general.nothing", true, KestaSettingsSection::general, false},
        {"..layouts..", true, KestaSettingsSection::layouts, false},
        {"nowhere.access", false, KestaSettingsSection::general, false},
        {"...", false, KestaSettingsSection::general, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        KestaSettingsRouter::shared().setSection(KestaSettingsSection::general);
        KestaSettingsRouter::shared().setIsOpen(false);
        const int shows = SettingsWindowController::shared().shows;
        store().set(KestaRelaunch::settingsKey, PlistValue::string(c.stored));
        relaunch_.reopenSettings();
        EXPECT_FALSE(store().object(KestaRelaunch::settingsKey));
        EXPECT_EQ(SettingsWindowController::shared().shows - shows, c.shown ? 1 : 0);
        EXPECT_EQ(lineContains(std::string("Settings opens again at ") + c.stored), c.shown);
        EXPECT_EQ(KestaSettingsRouter::shared().section(), c.section);
        EXPECT_EQ(KestaSettingsRouter::shared().isOpen(), c.open);
    }
}

TEST_F(KestaRelaunchTest, EventsKeepTheLastSixtyLines) {
    for (int i = 0; i < 75; ++i) relaunch_.recordAccessEvent("line " + std::to_string(i));
    ASSERT_EQ(relaunch_.events().size(), 60u);
    EXPECT_THAT(relaunch_.events().front(), HasSubstr(" line 15"));
}

// An older copy that outlives the ten-second wait: the new copy starts anyway, and
// takes the shortcuts and the tiling back once the old one finally quits.
TEST(KestaRelaunchWait, GivesUpAfterTenSecondsAndTakesOverWhenTheOlderCopyQuits) {
    testing_support::OlderCopy older;
    ASSERT_TRUE(older.running());
    KestaRelaunch relaunch;
    ASSERT_EQ(relaunch.relaunchedFrom(), older.pid());
    int started = 0, tookOver = 0;
    relaunch.hooks.olderCopyQuitLate = [&] { ++tookOver; };
    relaunch.waitForOlderCopy([&] { ++started; });
    EXPECT_TRUE(relaunch.isWaiting());
    platform::RunLoop::main().advance(9.9);
    EXPECT_EQ(started, 0);
    platform::RunLoop::main().advance(0.2);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(relaunch.isWaiting());
    ASSERT_TRUE(relaunch.waited().has_value());
    EXPECT_GE(*relaunch.waited(), 10.0);
    EXPECT_THAT(relaunch.events().back(), testing::EndsWith(" s (or didn't: gave up waiting)"));
    platform::RunLoop::main().advance(5);
    EXPECT_EQ(tookOver, 0);
    older.quit();
    platform::RunLoop::main().advance(0.5);
    EXPECT_EQ(tookOver, 1);
    platform::RunLoop::main().advance(5);
    EXPECT_EQ(tookOver, 1);
}

// Two real copies: the old one relaunches after the grant and quits; the new one waits
// for it, starts trusted, clears the flag and reopens the settings page.
TEST(KestaRelaunchProcesses, TheNewCopyWaitsForTheOldOneAndReopensItsPlace) {
    TemporaryFolder temp;
    auto pipe = platform::makePipe();
    auto input = platform::makePipe();
    ASSERT_TRUE(pipe.hasValue() && input.hasValue());
    platform::SpawnOptions options;
    options.executable = KESTA_RELAUNCH_COPY;
    options.arguments = {"kesta_relaunch_copy", "old", temp.path().string()};
    options.environment = platform::currentEnvironment();
    options.standardOutput = platform::StandardStream::descriptor(pipe->writeEnd.get());
    options.standardInput = platform::StandardStream::descriptor(input->readEnd.get());
    auto old = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(old.hasValue());
    pipe->writeEnd.reset();
    input->readEnd.reset();
    std::vector<std::string> lines;
    const int fd = pipe->readEnd.get();
    bool reaped = false;
    while (auto line = platform::testing_support::readLine(fd, 30)) {
        lines.push_back(*line);
        // Once the new copy waits, let the old one quit, and reap it so it is gone.
        if (!reaped && line->find("waiting for the copy before") != std::string::npos) {
            input->writeEnd.reset();
            EXPECT_EQ(old->waitFor(30), platform::ExitStatus::exited(0));
            reaped = true;
        }
    }
    ASSERT_TRUE(reaped);
    const std::string oldPid = std::to_string(old->pid());
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("launch: Accessibility off (ax test), flag false")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("relaunching in 2.2 s; welcome -, settings general.access, flag set"));
    EXPECT_TRUE(has("-kestaRelaunchedFrom " + oldPid));
    EXPECT_TRUE(has(") is open: quitting"));
    EXPECT_TRUE(has("waiting for the copy before (" + oldPid + ") to quit"));
    EXPECT_TRUE(has("the copy before quit after "));
    EXPECT_FALSE(has("gave up waiting"));
    EXPECT_TRUE(has("launch: Accessibility on (ax test), flag true cleared, relaunched from " + oldPid + " after waiting"));
    EXPECT_TRUE(has("Settings opens again at general.access"));
    EXPECT_TRUE(has("kesta.relaunch.forAccess removed"));
    EXPECT_TRUE(has("kesta.relaunch.settings removed"));
    EXPECT_TRUE(has("kesta.relaunch.welcomeStep removed"));
    EXPECT_TRUE(has("settings shown 1"));
}

}  // namespace
}  // namespace kesta
