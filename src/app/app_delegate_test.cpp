#include "app/app_delegate.h"

#include <signal.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kesta_relaunch.h"
#include "app/relaunch_test_support.h"
#include "app/shell_services.h"
#include "platform/clock.h"
#include "desktop/hot_key_center.h"
#include "kit/services/alerts.h"
#include "kit/services/install_location.h"
#include "platform/defaults.h"
#include "platform/plist.h"
#include "platform/events.h"
#include "platform/login_item.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"

namespace kesta {
namespace {

using platform::testing_support::TemporaryFolder;
using testing::ElementsAre;

class AppDelegateTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop_ = platform::sim::SimDesktop::reset();
        desktop_->addScreen({.name = "Built-in Display",
                             .frame = {0, 0, 1440, 900},
                             .visibleFrame = {0, 0, 1440, 875},
                             .builtIn = true});
        desktop_->setTrusted(true);
        platform::Defaults::setStoreFolder(temp_.path());
        platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
        // Its login item in the test's folder, never the user's own.
        preferences_ = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta"),
            platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true", temp_.path() / "autostart"));
        SettingsWindowController::shared().window.reset();
        // Nothing of an earlier test's relaunch is left pending.
        KestaRelaunch::shared().reset();
    }
    void TearDown() override {
        platform::Defaults::setArguments(0, nullptr);
        KestaRelaunch::shared().rereadLaunchArgument();
        if (delegate_) delegate_->applicationWillTerminate();
        if (delegate_ && delegate_->engine())
            for (const auto& [pid, c] : delegate_->engine()->connections()) c->joinConnectionThread();
        MenuBarController::resetShared();
        platform::RunLoop::main().runUntilIdle();
        delegate_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    // Starts the program; `login` makes it a launch at login.
    void launch(bool login) {
        AppDelegate::Options options;
        options.loginItemEnabled = true;
        options.launchContext.accountingFile = temp_.path() / "no-logins";
        if (login)
            options.launchContext.openEvent = orrinvel::AppleEventDescriptor{
                orrinvel::AppleEventDescriptor::fourCharCode("aevt"),
                orrinvel::AppleEventDescriptor::fourCharCode("oapp"),
                orrinvel::AppleEventDescriptor::fourCharCode("lgit")};
        options.spawnMacTilingWatcher = [this] { events_.push_back("watcher"); };
        options.installTerminationSignals = [this] { events_.push_back("signals"); };
        options.offerMoveToApplications = offer_;
        delegate_ = AppDelegate::make(*preferences_, options);
        delegate_->applicationDidFinishLaunching();
        platform::RunLoop::main().runUntilIdle();
    }
    int settingsShows() const { return SettingsWindowController::shared().shows; }

    TemporaryFolder temp_;
    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    std::unique_ptr<KestaPreferences> preferences_;
    std::shared_ptr<AppDelegate> delegate_;
    std::vector<std::string> events_;
    std::function<orrinvel::InstallLocation::Offer(std::string_view)> offer_;
};

TEST_F(AppDelegateTest, StartUpRunsItsStepsInOrder) {
    preferences_->setWelcomeFinished(true);
    launch(false);
    EXPECT_THAT(events_, ElementsAre("watcher", "signals"));
    EXPECT_THAT(delegate_->trace(),
                ElementsAre("launch: opened", "install location: no application bundle, stays where it is",
                            "updater: not configured",
                            "tiling watcher: spawned", "termination signals: installed",
                            "accessibility: reported to the relaunch", "engine: made", "controller: started",
                            "settings: observing hide", "menu bar: installed", "welcome: connected",
                            "first window: settings"));
    EXPECT_TRUE(delegate_->engine()->started());
    EXPECT_TRUE(MenuBarController::shared().isInstalled());
    ASSERT_TRUE(KestaRelaunch::shared().watch().has_value()) << "the controller's first permission report";
}

TEST_F(AppDelegateTest, TheInstallOfferComesFirstAndItsOutcomeIsTraced) {
    struct Case {
        const char* name;
        const char* folder;  // where the running copy lies, under the home folder
        bool declinedBefore;
        std::vector<orrinvel::AlertAnswer> answers;
        const char* traced;
        bool moved;
    };
    const Case cases[] = {
        {"from Downloads, not now", "Downloads", false, {{1, false}}, "install location: asked, not now", false},
        {"from Downloads, not now and never again", "Downloads", false, {{1, true}},
         "install location: asked, not now and never again", false},
        {"declined before", "Downloads", true, {}, "install location: declined before, not asked", false},
        {"already in the home Applications", "Applications", false, {}, "install location: in Applications, not asked",
         false},
        {"moved into the home Applications", "Downloads", false, {{0, false}},
         "install location: moved, the moved copy started", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        events_.clear();
        TemporaryFolder world;
        const auto home = world.path() / "home";
        const auto app = home / c.folder / "OrrinvelKesta.app";
        std::filesystem::create_directories(app / "Contents");
        std::ofstream(app / "Contents" / "Info.plist") << platform::toXMLPropertyList(platform::PlistValue::dictionary(
            {{"CFBundleIdentifier", platform::PlistValue::string("app.quennorbask.kesta")}}));
        orrinvel::ScriptedAlerts alerts;
        for (const auto& answer : c.answers) alerts.script(answer);
        std::vector<std::filesystem::path> started;
        orrinvel::InstallContext context{
            .appPath = app,
            .bundleIdentifier = "app.quennorbask.kesta",
            .roots = {world.path() / "no system folder", home},
            .preferences = preferences_->defaults(),
            .alerts = &alerts,
            .relaunch = [&](const std::filesystem::path& moved) { started.push_back(moved); }};
        context.preferences.remove(orrinvel::InstallLocation::declinedMoveKey);
        if (c.declinedBefore)
            context.preferences.set(orrinvel::InstallLocation::declinedMoveKey, platform::PlistValue::boolean(true));
        offer_ = [&](std::string_view name) {
            events_.push_back("install offer");
            return orrinvel::InstallLocation::offerMoveToApplications(name, context);
        };
        launch(false);
        EXPECT_THAT(events_, ElementsAre("install offer", "watcher", "signals"));
        ASSERT_GE(delegate_->trace().size(), 2u);
        EXPECT_EQ(delegate_->trace()[1], c.traced);
        EXPECT_EQ(alerts.shown().size(), c.answers.size());
        if (!alerts.shown().empty()) {
            EXPECT_EQ(alerts.shown()[0].message, "Move Orrinvel Kesta to Applications?");
        }
        const auto movedTo = home / "Applications" / "OrrinvelKesta.app";
        EXPECT_EQ(started, c.moved ? std::vector{movedTo} : std::vector<std::filesystem::path>{});
        EXPECT_EQ(std::filesystem::exists(movedTo), c.moved || std::string_view(c.folder) == "Applications");
        offer_ = nullptr;
    }
}

TEST_F(AppDelegateTest, TheFirstWindowFollowsTheLaunchReasonAndTheWelcome) {
    struct Case {
        const char* name;
        bool login, welcomeFinished;
        int settingsAfter;  // shows of the settings window 0.4 s in
        bool welcome;       // the welcome shows 0.6 s in
    };
    const Case cases[] = {
        {"opened, welcome finished: settings 0.4 s later", false, true, 1, false},
        {"opened, welcome not finished: the welcome", false, false, 0, true},
        {"login, welcome finished: nothing", true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        preferences_->setWelcomeFinished(c.welcomeFinished);
        const int before = settingsShows();
        launch(c.login);
        platform::RunLoop::main().advance(0.39);
        EXPECT_EQ(settingsShows() - before, 0);
        platform::RunLoop::main().advance(0.02);
        EXPECT_EQ(settingsShows() - before, c.settingsAfter);
        platform::RunLoop::main().advance(0.3);
        EXPECT_EQ(*KestaWelcome::shared().isShowing, c.welcome);
    }
}

TEST_F(AppDelegateTest, ReopenBringsTheWelcomeOrTheSettingsAndAlwaysAnswersNo) {
    preferences_->setWelcomeFinished(false);
    launch(false);
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(*KestaWelcome::shared().isShowing);
    const auto window = KestaWelcomeWindowController::shared().window();
    ASSERT_TRUE(window);
    const int shows = settingsShows();
    const pid_t other = desktop_->launch({.bundleIdentifier = "com.example.other"});
    desktop_->activate(other);
    EXPECT_FALSE(delegate_->applicationShouldHandleReopen());
    EXPECT_EQ(settingsShows(), shows);
    EXPECT_EQ(KestaWelcomeWindowController::shared().window(), window) << "the same window comes forward";
    EXPECT_EQ(desktop_->frontPid(), desktop_->ownPid());
    KestaWelcome::shared().finishWelcome();
    EXPECT_FALSE(delegate_->applicationShouldHandleReopen());
    EXPECT_EQ(settingsShows(), shows + 1);

    // The settings' Show Welcome, through the shell's link: the flow starts again at hello.
    KestaWelcomeLink& link = KestaWelcomeLink::shared();
    link.startWelcome();
    link.showWelcomeWindow();
    EXPECT_TRUE(*KestaWelcome::shared().isShowing);
    EXPECT_EQ(KestaWelcome::shared().step.get(), KestaWelcomeStep::hello);
    EXPECT_TRUE(link.showing());
    ASSERT_TRUE(KestaWelcomeWindowController::shared().window());
    EXPECT_EQ(desktop_->frontPid(), desktop_->ownPid());
    KestaWelcome::shared().finishWelcome();
    EXPECT_FALSE(link.showing());
}

TEST_F(AppDelegateTest, ARelaunchWaitsForTheOlderCopyAndOpensOnlyWhatItSaved) {
    testing_support::OlderCopy older;
    ASSERT_TRUE(older.running());
    preferences_->setWelcomeFinished(true);
    platform::Defaults::standard().set(KestaRelaunch::settingsKey, platform::PlistValue::string("about"));
    KestaRelaunch::shared().rereadLaunchArgument();
    ASSERT_EQ(KestaRelaunch::shared().relaunchedFrom(), older.pid());
    launch(false);
    EXPECT_EQ(delegate_->trace().front(), "launch: relaunch");
    EXPECT_FALSE(delegate_->started());
    const int shows = settingsShows();
    EXPECT_FALSE(delegate_->applicationShouldHandleReopen());
    EXPECT_EQ(settingsShows(), shows) << "a reopen while waiting does nothing";
    older.quit();
    platform::RunLoop::main().advance(0.1);
    EXPECT_TRUE(delegate_->started());
    EXPECT_EQ(delegate_->trace().back(), "first window: nothing");
    platform::RunLoop::main().advance(1);
    EXPECT_EQ(settingsShows(), shows + 1) << "only the saved settings place";
    EXPECT_EQ(KestaSettingsRouter::shared().section(), KestaSettingsSection::about);
}

// The older copy outlives the ten-second wait holding a shortcut: this copy starts
// without it, and registers it once the older copy has quit.
TEST_F(AppDelegateTest, AnOlderCopyThatQuitsLateGivesItsShortcutsBack) {
    testing_support::OlderCopy older;
    ASSERT_TRUE(older.running());
    const auto leftHalf = preferences_->actionShortcut(WindowAction::leftHalf);
    ASSERT_TRUE(leftHalf.has_value());
    desktop_->holdHotKey(leftHalf->key.rawValue, KestaHotKeyCenter::hotKeyModifiers(leftHalf->modifiers),
                         older.pid());
    preferences_->setWelcomeFinished(true);
    KestaRelaunch::shared().rereadLaunchArgument();
    launch(false);
    platform::RunLoop::main().advance(10.1);
    ASSERT_TRUE(delegate_->started());
    platform::sim::SimApp app;
    app.localizedName = "Notes";
    app.bundleIdentifier = "com.example.Notes";
    const pid_t notes = desktop_->launch(app);
    desktop_->activate(notes);
    platform::sim::SimWindow window;
    window.pid = notes;
    window.bounds = {100, 100, 600, 400};
    const platform::WindowID w = desktop_->addWindow(window);
    const auto pressLeftHalf = [&] {
        std::uint64_t flags = platform::EventModifierFlags::control | platform::EventModifierFlags::option;
        desktop_->pressKey(static_cast<std::uint16_t>(leftHalf->key.rawValue), flags);
        for (int i = 0; i < 4; ++i) {
            for (const auto& [p, c] : delegate_->engine()->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            platform::RunLoop::main().advance(0.5);
        }
    };
    pressLeftHalf();
    EXPECT_EQ(desktop_->window(w)->bounds, (platform::Rect{100, 100, 600, 400})) << "the older copy has the key";
    older.quit();
    desktop_->releaseHotKeysOf(older.pid());
    platform::RunLoop::main().advance(0.6);
    pressLeftHalf();
    EXPECT_EQ(desktop_->window(w)->bounds, (platform::Rect{0, 25, 720, 875}));
}

}  // namespace
}  // namespace kesta
