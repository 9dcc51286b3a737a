// The first-run welcome from end to end on the simulated desktop in a temporary home,
// with the real start-up, controller, engine, preferences and relaunch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/kesta_relaunch.h"
#include "app/mac_tiling_handover.h"
#include "app/shell_services.h"
#include "geometry/key_code.h"
#include "kit/house/settings_guide.h"
#include "platform/defaults.h"
#include "platform/events.h"
#include "platform/login_item.h"
#include "platform/process.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/welcome/kesta_welcome.h"
#include "ui/welcome/welcome_window_controller.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using platform::ActivationPolicy;
using platform::Rect;
using platform::RunLoop;
using platform::testing_support::TemporaryFolder;
using testing::Contains;
using testing::HasSubstr;
using view::Application;

constexpr std::uint64_t kControlOption = platform::EventModifierFlags::control | platform::EventModifierFlags::option;

class WelcomeFlowTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        // The application's monitors and windows of an earlier test were on the desktop before.
        Application::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .builtIn = true});
        sample = desktop->launch({.bundleIdentifier = "com.example.sample", .localizedName = "Sample"});
        sampleWindow = desktop->addWindow({.pid = sample, .bounds = {200, 150, 900, 600}, .title = std::string("Notes")});
        desktop->activate(sample);
        platform::Defaults::setStoreFolder(temp.path());
        platform::Defaults::setStandardDomainName("app.quennorbask.kesta");
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta"),
            platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true", autostart()));
        SettingsWindowController::shared().window.reset();
        // Nothing of an earlier test's relaunch is left pending.
        KestaRelaunch::shared().reset();
        // The program runs in the menu bar only until a window of its own needs more.
        Application::shared().setActivationPolicy(ActivationPolicy::accessory);
        KestaRelaunch::shared().hooks.accessDescription = [] { return std::string("ax test"); };
        // A relaunch here opens no real copy: that would be this test program again, in
        // a session of its own, running every test (and relaunching) once more.
        KestaRelaunch::shared().hooks.openNewCopy = [](std::vector<std::string>, bool, auto completion) {
            completion(std::optional<pid_t>());
        };
    }
    void TearDown() override {
        // The shared welcome window goes with this test's application, not into the next.
        if (window()) {
            KestaWelcomeWindowController::shared().closeWindow();
            advance(1);
        }
        if (delegate) delegate->applicationWillTerminate();
        if (delegate && delegate->engine())
            for (const auto& [pid, c] : delegate->engine()->connections()) c->joinConnectionThread();
        // The shared welcome window and guide would carry this test's windows, on
        // this test's desktop, into the next.
        KestaWelcomeWindowController::shared().closeWindow();
        RunLoop::main().advance(1);
        house::SystemSettingsGuide::shared()->close();
        MenuBarController::resetShared();
        RunLoop::main().runUntilIdle();
        delegate.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    // Starts the program as the user opens it.
    void launch() {
        AppDelegate::Options options;
        options.loginItemEnabled = true;
        options.launchContext.accountingFile = temp.path() / "no-logins";
        options.spawnMacTilingWatcher = [] {};
        options.installTerminationSignals = [] {};
        delegate = AppDelegate::make(*preferences, options);
        delegate->applicationDidFinishLaunching();
        RunLoop::main().runUntilIdle();
    }
    void advance(double seconds) {
        RunLoop::main().advance(seconds);
        settle();
    }
    // Lets the engine's connection threads and the main loop finish what they were given.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            if (delegate && delegate->engine())
                for (const auto& [pid, c] : delegate->engine()->connections())
                    if (auto loop = c->runLoop()) loop->waitUntilIdle();
            RunLoop::main().runUntilIdle();
        }
    }
    KestaWelcome& welcome() { return KestaWelcome::shared(); }
    const std::shared_ptr<KestaWelcomeWindow>& window() { return KestaWelcomeWindowController::shared().window(); }
    pid_t front() const { return desktop->frontPid().value_or(0); }
    bool engineLogHas(const std::string& text) {
        const auto& log = delegate->engine()->log();
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // The page's accessibility element with this label, if it shows.
    static const view::AXNode* findLabel(const std::vector<view::AXNode>& nodes, const std::string& label) {
        for (const auto& n : nodes) {
            if (n.label == label) return &n;
            if (const auto* inner = findLabel(n.children, label)) return inner;
        }
        return nullptr;
    }
    bool pageShows(const std::string& label) {
        if (!window()) return false;
        return findLabel(window()->host().accessibilityTree(), label) != nullptr ||
               window()->host().accessibilityDump().find("\"" + label) != std::string::npos;
    }
    // A click in the middle of the element with this label.
    void click(const std::string& label) {
        ASSERT_TRUE(window());
        const auto tree = window()->host().accessibilityTree();
        const view::AXNode* node = findLabel(tree, label);
        ASSERT_NE(node, nullptr) << label << " in\n" << window()->host().accessibilityDump();
        const Rect f = window()->frame();
        const platform::Point at{f.minX() + node->frame.midX(), f.maxY() - node->frame.midY()};
        desktop->mouseMove(at);
        RunLoop::main().runUntilIdle();
        desktop->mouseDown(at);
        desktop->mouseUp(at);
        RunLoop::main().runUntilIdle();
    }
    void pressReturn() {
        desktop->pressKey(KeyCode::returnKey.rawValue, 0, "\r");
        RunLoop::main().runUntilIdle();
    }
    std::filesystem::path autostart() const { return temp.path() / "autostart"; }
    int autostartEntries() const {
        std::error_code ec;
        int n = 0;
        for (auto it = std::filesystem::directory_iterator(autostart(), ec); !ec && it != std::filesystem::directory_iterator(); ++it) ++n;
        return n;
    }
    std::optional<bool> stored(std::string_view key) {
        return platform::Defaults::domain("app.quennorbask.kesta")->boolValue(key);
    }

    TemporaryFolder temp;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    pid_t sample = 0;
    platform::WindowID sampleWindow = 0;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<AppDelegate> delegate;
};

// Steps 1 to 4: an untrusted first run opened by the user, a sample app in front.
TEST_F(WelcomeFlowTest, AFirstRunOpensTheWelcomeAndWaitsForTheGrant) {
    desktop->setTrusted(false);
    launch();
    advance(0.59);
    EXPECT_FALSE(window()) << "no window before 0.6 s";
    advance(0.02);
    ASSERT_TRUE(window());
    EXPECT_LT(window()->alpha(), 0.2) << "fading in";
    advance(0.14);
    EXPECT_GT(window()->alpha(), 0.2);
    EXPECT_LT(window()->alpha(), 1);
    advance(0.2);
    EXPECT_EQ(window()->alpha(), 1);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(Application::shared().mainMenu.items.empty());
    EXPECT_EQ(front(), desktop->ownPid());

    pressReturn();
    advance(0.5);
    EXPECT_EQ(welcome().step.get(), KestaWelcomeStep::access);
    EXPECT_TRUE(pageShows("Step 2 of 5"));
    EXPECT_TRUE(pageShows("Later"));
    EXPECT_TRUE(pageShows("Allow…"));

    // The access card's button, as its click would.
    welcome().askForAccessibility();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(desktop->trustPromptCount(), 1);
    const auto settings = platform::Workspace::runningApplications("com.apple.systempreferences");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(front(), settings.front().processIdentifier);
    EXPECT_TRUE(house::SystemSettingsGuide::shared()->isFollowing());

    desktop->setTrusted(true);
    advance(0.5);
    EXPECT_TRUE(*welcome().accessibilityAllowed);
    EXPECT_TRUE(pageShows("Continue"));
    EXPECT_TRUE(pageShows("Orrinvel Kesta is allowed"));
    EXPECT_TRUE(pageShows("Allowed"));
    EXPECT_TRUE(*KestaRelaunch::shared().isPending);
    EXPECT_EQ(platform::Defaults::standard().stringValue(KestaRelaunch::welcomeStepKey),
              std::optional<std::string>("shortcuts"));
    advance(0.9);
    EXPECT_EQ(front(), settings.front().processIdentifier) << "the relaunch takes over";
}

// A copy that a relaunch for the grant started does not relaunch again: the welcome
// comes back 0.9 s after the tick that saw the grant, not before.
TEST_F(WelcomeFlowTest, ASpentCopyBringsTheWelcomeBackAfterTheGrant) {
    desktop->setTrusted(false);
    platform::Defaults::standard().set(KestaRelaunch::forAccessKey, platform::PlistValue::boolean(true));
    launch();
    advance(1);
    welcome().continueStep();
    welcome().askForAccessibility();
    RunLoop::main().runUntilIdle();
    const pid_t settings = front();
    ASSERT_NE(settings, desktop->ownPid());
    desktop->setTrusted(true);
    // The poll ticks every 0.5 s from entering the step.
    advance(0.5);
    ASSERT_TRUE(*welcome().accessibilityAllowed);
    EXPECT_FALSE(*KestaRelaunch::shared().isPending);
    advance(0.85);
    EXPECT_EQ(front(), settings) << "not before 0.9 s";
    advance(0.1);
    EXPECT_EQ(front(), desktop->ownPid());
    EXPECT_TRUE(window()->isKey());
    EXPECT_FALSE(house::SystemSettingsGuide::shared()->isFollowing());
    EXPECT_EQ(welcome().step.get(), KestaWelcomeStep::access);
}

// Step 5: two real copies on one home. The old one is granted the permission on the
// access step and relaunches; the new one opens the welcome at shortcuts at once.
TEST(WelcomeRelaunchProcesses, TheNewCopyOpensTheWelcomeAtShortcuts) {
    TemporaryFolder home;
    auto output = platform::makePipe();
    auto input = platform::makePipe();
    ASSERT_TRUE(output.hasValue() && input.hasValue());
    platform::SpawnOptions options;
    options.executable = KESTA_WELCOME_COPY;
    options.arguments = {"kesta_welcome_copy", "old", home.path().string()};
    options.environment = platform::currentEnvironment();
    options.standardOutput = platform::StandardStream::descriptor(output->writeEnd.get());
    options.standardInput = platform::StandardStream::descriptor(input->readEnd.get());
    auto old = platform::ChildProcess::spawn(options);
    ASSERT_TRUE(old.hasValue());
    output->writeEnd.reset();
    input->readEnd.reset();
    std::vector<std::string> lines;
    bool reaped = false;
    while (auto line = platform::testing_support::readLine(output->readEnd.get(), 30)) {
        lines.push_back(*line);
        // Once the new copy waits, let the old one quit, and reap it so it is gone.
        if (!reaped && line->find("waiting for the copy before") != std::string::npos) {
            input->writeEnd.reset();
            EXPECT_EQ(old->waitFor(30), platform::ExitStatus::exited(0));
            reaped = true;
        }
    }
    ASSERT_TRUE(reaped) << testing::PrintToString(lines);
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("welcome: showing at hello, window up")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("relaunch pending"));
    EXPECT_TRUE(has("saved step shortcuts"));
    EXPECT_TRUE(has("relaunching in 1.0 s; welcome shortcuts"));
    EXPECT_TRUE(has("quitting"));
    EXPECT_TRUE(has("the welcome opens again at shortcuts"));
    EXPECT_TRUE(has("welcome: showing at shortcuts, window up"));
    EXPECT_TRUE(has("kesta.relaunch.welcomeStep removed"));
}

// Steps 6 to 8: the relaunched copy, trusted, with the step the relaunch saved.
TEST_F(WelcomeFlowTest, FromTheRelaunchThroughTilingAndTryToDone) {
    desktop->setTrusted(true);
    auto windowManager = platform::Defaults::domain(std::string(kWindowManagerDomain));
    for (auto key : {"EnableTilingByEdgeDrag", "EnableTopTilingByEdgeDrag", "EnableTilingOptionAccelerator"})
        windowManager->set(key, platform::PlistValue::boolean(true));
    (void)windowManager->synchronize();
    platform::Defaults::standard().set(KestaRelaunch::welcomeStepKey, platform::PlistValue::string("shortcuts"));
    launch();
    ASSERT_TRUE(*welcome().isShowing);
    EXPECT_EQ(welcome().step.get(), KestaWelcomeStep::shortcuts);
    advance(0.5);

    // The tiling step: "Leave it on", Back, Continue keeps the choice; Continue writes it.
    // Return is the page's Continue; the choices and Back as their clicks would.
    pressReturn();
    advance(1);
    ASSERT_EQ(welcome().step.get(), KestaWelcomeStep::macTiling);
    EXPECT_TRUE(delegate->controller().state.get().macTilingOn);
    EXPECT_TRUE(pageShows("Leave it on"));
    EXPECT_GE(KestaWelcomeWindowController::shared().contentSize().height, 520);
    EXPECT_GE(window()->frame().height(), 520);
    welcome().handsOverTiling.set(false);
    welcome().backStep();
    advance(1);
    EXPECT_EQ(welcome().step.get(), KestaWelcomeStep::shortcuts);
    pressReturn();
    advance(1);
    EXPECT_FALSE(*welcome().handsOverTiling);
    EXPECT_FALSE(stored("kesta.macTiling.handover")) << "not written before Continue";
    pressReturn();
    // The choice is kept; the preference was off already, so its setter has nothing to write.
    EXPECT_FALSE(preferences->macTilingHandover());
    EXPECT_NE(stored("kesta.macTiling.handover"), std::optional<bool>(true));
    for (auto key : {"EnableTilingByEdgeDrag", "EnableTopTilingByEdgeDrag", "EnableTilingOptionAccelerator"})
        EXPECT_EQ(platform::Defaults::domain(std::string(kWindowManagerDomain))->boolValue(key), std::optional<bool>(true))
            << key;

    // The try step: with the app active the shortcut moves the welcome window.
    ASSERT_EQ(welcome().step.get(), KestaWelcomeStep::tryIt);
    advance(1);
    ASSERT_EQ(front(), desktop->ownPid());
    const Rect sampleBefore = desktop->window(sampleWindow)->bounds;
    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOption);
    advance(1);
    EXPECT_TRUE(engineLogHas("leftHalf: taken by the welcome"));
    const auto sent = KestaWelcomeWindowController::shared().sentTo();
    ASSERT_TRUE(sent);
    EXPECT_EQ(window()->frame(), *sent);
    // Its size is the page's: it goes to the middle of the left half.
    EXPECT_EQ(sent->size, KestaWelcomeWindowController::shared().contentSize());
    EXPECT_EQ(sent->midX(), 360);
    EXPECT_EQ(desktop->window(sampleWindow)->bounds, sampleBefore) << "no other window moves";
    EXPECT_EQ(welcome().tryPhase.get(), KestaWelcome::TryPhase::moved(WindowAction::leftHalf, "Left half"));
    EXPECT_TRUE(pageShows("There it goes"));
    EXPECT_TRUE(pageShows("Left half. Try ⌃⌥→, ⌃⌥↩, or ⌃⌥C too, or press Done."));

    // With the sample app in front the press is its own.
    desktop->activate(sample);
    advance(0.1);
    desktop->pressKey(KeyCode::leftArrow.rawValue, kControlOption);
    advance(1);
    advance(1);
    EXPECT_EQ(desktop->window(sampleWindow)->bounds, (Rect{0, 25, 720, 875}))
        << testing::PrintToString(delegate->engine()->log());

    // Done (the page's Return), with the welcome in front again.
    Application::shared().activate();
    window()->makeKeyAndOrderFront();
    advance(0.1);
    EXPECT_TRUE(pageShows("Done"));
    pressReturn();
    EXPECT_EQ(stored("kesta.welcome.finished"), std::optional<bool>(true));
    EXPECT_EQ(autostartEntries(), 1);
    const auto fading = KestaWelcomeWindowController::shared().window();
    EXPECT_FALSE(fading) << "cleared as the fade begins";
    advance(0.1);
    EXPECT_EQ(front(), desktop->ownPid()) << "the focus moves once the 0.2 s fade has ended";
    advance(0.2);
    EXPECT_EQ(front(), sample);
    EXPECT_EQ(Application::shared().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(Application::shared().mainMenu.items.empty());
    EXPECT_EQ(stored("kesta.loginItem.setUp"), std::optional<bool>(true));
}

}  // namespace
}  // namespace kesta
