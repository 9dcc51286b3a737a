#include "ui/welcome/kesta_welcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mac_tiling_test_support.h"
#include "app_model/stub_engine.h"
#include "kit/services/accessibility_access.h"
#include "platform/defaults.h"
#include "platform/login_item.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::RunLoop;
using platform::sim::SimDesktop;
using Step = KestaWelcomeStep;
using TryPhase = KestaWelcome::TryPhase;

constexpr std::string_view kDomain = "app.quennorbask.kesta.welcometests";

class FakeWindow final : public KestaWelcomeWindowHost {
  public:
    void showWelcomeWindow() override {
        ++shows;
        if (!frame) frame = Rect(400, 200, 560, 540);
    }
    void closeWindow() override {
        ++closes;
        frame.reset();
    }
    std::optional<Rect> windowFrame() const override { return frame; }
    void sendWindow(const Rect& rect) override {
        sent.push_back(rect);
        frame = rect;
    }
    int shows = 0, closes = 0;
    std::optional<Rect> frame;
    std::vector<Rect> sent;
};

class FakeGuide final : public KestaWelcomeGuide {
  public:
    void showGuidePanel(const Texts& t) override {
        shown.push_back(t);
        following = true;
    }
    void markGranted() override { ++granted; }
    void close() override {
        ++closes;
        following = false;
    }
    bool isFollowing() const override { return following; }
    std::string takingYouBack() const override { return "Taking you back…"; }
    std::vector<Texts> shown;
    int granted = 0, closes = 0;
    bool following = false;
};

class FakeRelaunch final : public KestaWelcomeRelaunch {
  public:
    std::optional<Step> reopenWelcomeStep() override {
        auto text = std::exchange(stored, std::nullopt);
        return text ? Step::fromStoredName(*text) : std::nullopt;
    }
    bool isPending() const override { return pending; }
    std::optional<std::string> stored;
    bool pending = false;
};

using testing_support::MemoryTilingStore;

class WelcomeTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        // A fresh store each time, also when one test sets up several worlds.
        platform::Defaults::setStoreFolder(folder.path() /
                                           ("preferences" + std::to_string(++worlds)));
        desktop->addScreen(
            {.name = "Studio", .frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 875}});
        desktop->activate(desktop->ownPid());
        RunLoop::main().runUntilIdle();
    }
    void TearDown() override {
        welcome.reset();
        if (controller) controller->stop();
        controller.reset();
        RunLoop::main().runUntilIdle();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    // The app's world: preferences with their own login item, the handover, a started
    // controller and the welcome model over them.
    void make() {
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain(kDomain),
            platform::LoginItem("app.quennorbask.kesta", "/usr/bin/true", autostart()));
        tiling = std::make_unique<KestaMacTiling>(
            KestaMacTiling::Options{.store = tilingStore,
                                    .appDefaults = *platform::Defaults::domain(kDomain),
                                    .isLiveCopy = [](pid_t) { return false; }});
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        welcome = KestaWelcome::make({.controller = controller.get(),
                                      .macTiling = tiling.get(),
                                      .window = window,
                                      .guide = guide,
                                      .relaunch = relaunch});
    }
    std::filesystem::path autostart() const {
        return folder.path() / ("autostart" + std::to_string(worlds));
    }
    bool loginEntryExists() const {
        return std::filesystem::exists(autostart()) && !std::filesystem::is_empty(autostart());
    }
    std::optional<bool> stored(std::string_view key) const {
        return platform::Defaults::domain(kDomain)->boolValue(key);
    }
    // The welcome started and on `step`.
    void startAt(Step step) {
        welcome->startWelcome();
        if (step != Step::hello) welcome->goToStep(step, StepDirection::forward);
    }
    pid_t launchOther() {
        platform::sim::SimApp app;
        app.bundleIdentifier = "com.example.other";
        app.localizedName = "Other";
        const pid_t pid = desktop->launch(app);
        desktop->activate(pid);
        RunLoop::main().runUntilIdle();
        return pid;
    }

    platform::testing_support::TemporaryFolder folder;
    int worlds = 0;
    std::shared_ptr<SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<MemoryTilingStore> tilingStore = std::make_shared<MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeGuide> guide = std::make_shared<FakeGuide>();
    std::shared_ptr<FakeRelaunch> relaunch = std::make_shared<FakeRelaunch>();
    std::shared_ptr<KestaWelcome> welcome;
};

TEST(WelcomeStepTest, StoredTexts) {
    struct Case {
        std::string text;
        std::optional<Step> step;
    };
    const Case cases[] = {
        {"2", Step::access},         {"mactiling", Step::macTiling},
        {"5", Step::tryIt},          {"try", Step::tryIt},
        {"hello", Step::hello},      {"3", Step::shortcuts},
        {"MacTiling", std::nullopt}, {"0", std::nullopt},
        {"6", std::nullopt},         {"tryIt", std::nullopt},
        {"", std::nullopt},          {" 2", std::nullopt},
        {"02", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Step::fromStoredName(c.text), c.step);
    }
    for (Step s : Step::allCases()) EXPECT_EQ(Step::fromStoredName(s.storedName()), s);
}

TEST_F(WelcomeTest, SavedStepOpensOnTheNextTurnEvenWhenFinished) {
    make();
    preferences->setWelcomeFinished(true);
    relaunch->stored = "shortcuts";
    welcome->openWelcomeAtLaunch(false);
    EXPECT_EQ(window->shows, 0);
    EXPECT_FALSE(relaunch->stored) << "the key is taken at once";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(window->shows, 1);
    EXPECT_TRUE(welcome->isShowing.get());
    EXPECT_EQ(welcome->step.get(), Step::shortcuts);
    EXPECT_TRUE(welcome->forward.get());
    EXPECT_TRUE(controller->engine().shortcutFilter());
    EXPECT_FALSE(loginEntryExists()) << "the resumed welcome sets up nothing at launch";
}

TEST_F(WelcomeTest, SavedStepDoesNotRestartAShowingWelcome) {
    make();
    relaunch->stored = "access";
    welcome->openWelcomeAtLaunch(false);
    startAt(Step::macTiling);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(welcome->step.get(), Step::macTiling);
    EXPECT_EQ(window->shows, 0);
}

TEST_F(WelcomeTest, LaunchOpensAWantedUnfinishedWelcomeAfterSixTenths) {
    struct Case {
        std::string name;
        bool wants;
        bool finished;
        std::optional<std::string> savedText;  // a saved text that names no step counts as none
        bool opens;
    };
    const Case cases[] = {
        {"wanted, unfinished", true, false, std::nullopt, true},
        {"wanted, bad saved step", true, false, "MacTiling", true},
        {"wanted, finished", true, true, std::nullopt, false},
        {"not wanted", false, false, std::nullopt, false},
        {"not wanted, bad saved step", false, false, "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        window = std::make_shared<FakeWindow>();
        relaunch = std::make_shared<FakeRelaunch>();
        make();
        preferences->setWelcomeFinished(c.finished);
        relaunch->stored = c.savedText;
        welcome->openWelcomeAtLaunch(c.wants);
        RunLoop::main().advance(0.59);
        EXPECT_EQ(window->shows, 0);
        RunLoop::main().advance(0.02);
        EXPECT_EQ(window->shows, c.opens ? 1 : 0);
        EXPECT_EQ(welcome->isShowing.get(), c.opens);
        // Without a window at launch the login item is set up, once.
        EXPECT_EQ(loginEntryExists(), !c.opens);
        EXPECT_EQ(stored(PreferenceKey::loginItemSetUp),
                  c.opens ? std::nullopt : std::optional(true));
    }
}

TEST_F(WelcomeTest, LaunchSetsUpTheLoginItemOnlyOnce) {
    make();
    int told = 0;
    controller->observeWillChange([&] { ++told; });
    welcome->openWelcomeAtLaunch(false);
    ASSERT_TRUE(loginEntryExists());
    EXPECT_GE(told, 1) << "views showing the login item hear of it";
    std::filesystem::remove_all(autostart());  // the user removed it since
    welcome->openWelcomeAtLaunch(false);
    EXPECT_FALSE(loginEntryExists());
}

TEST_F(WelcomeTest, WelcomeFinishedDuringTheLaunchDelayStaysClosed) {
    make();
    welcome->openWelcomeAtLaunch(true);
    preferences->setWelcomeFinished(true);
    RunLoop::main().advance(1);
    EXPECT_EQ(window->shows, 0);
    EXPECT_FALSE(welcome->isShowing.get());
}

TEST_F(WelcomeTest, StartResetsTheFlow) {
    struct Case {
        std::string name;
        bool handoverOn;
        bool record;
        bool handsOver;
    };
    const Case cases[] = {
        {"handover on", true, false, true},
        {"handover on, record held", true, true, true},
        {"handover off, no record", false, false, true},
        {"handover off, record held", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make();
        preferences->setMacTilingHandover(c.handoverOn);
        if (c.record)
            tiling->storeRecord(MacTilingRecord{{MacTilingKey::edgeDrag, MacTilingSavedValue::on}});
        startAt(Step::tryIt);
        welcome->handsOverTiling.set(!c.handsOver);
        welcome->tryPhase.set(TryPhase::moved(WindowAction::leftHalf, "Left half"));
        welcome->startWelcome();
        EXPECT_EQ(welcome->step.get(), Step::hello);
        EXPECT_TRUE(welcome->forward.get());
        EXPECT_TRUE(welcome->isShowing.get());
        EXPECT_EQ(welcome->handsOverTiling.get(), c.handsOver);
        EXPECT_EQ(welcome->tryPhase.get(), TryPhase::waiting());
        EXPECT_EQ(controller->state.get().macTilingHeld, c.record);
    }
}

TEST_F(WelcomeTest, PrepareForRelaunch) {
    struct Case {
        std::optional<Step> showing;  // none: not showing
        std::optional<Step> resumesAt;
    };
    const Case cases[] = {
        {Step::hello, Step::shortcuts},     {Step::access, Step::shortcuts},
        {Step::shortcuts, Step::shortcuts}, {Step::macTiling, Step::macTiling},
        {Step::tryIt, Step::tryIt},         {std::nullopt, std::nullopt},
    };
    desktop->setTrusted(false);
    make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showing ? std::string(c.showing->storedName()) : "not showing");
        welcome->finishWelcome();
        if (c.showing) startAt(*c.showing);
        guide->granted = 0;
        guide->following = true;
        EXPECT_EQ(welcome->prepareForRelaunch(), c.resumesAt);
        EXPECT_EQ(welcome->accessibilityAllowed.get(), c.showing.has_value());
        EXPECT_EQ(guide->granted, c.showing ? 1 : 0);
        welcome->accessibilityAllowed.set(false);
    }
}

TEST_F(WelcomeTest, ResumeAfterAFailedRelaunchBringsTheWindowBack) {
    make();
    welcome->resumeAfterRelaunchFailed();
    EXPECT_EQ(window->shows, 0) << "not showing: nothing to resume";
    startAt(Step::access);
    welcome->askForAccessibility();
    welcome->resumeAfterRelaunchFailed();
    EXPECT_EQ(window->shows, 1);
    EXPECT_FALSE(welcome->waitingForAccessibility.get());
    EXPECT_FALSE(guide->following);
    EXPECT_EQ(welcome->step.get(), Step::access);
}

TEST_F(WelcomeTest, FilterTakesOnlyWindowActionsOnTheTryStepWhileActive) {
    make();
    window->showWelcomeWindow();
    const pid_t other = launchOther();
    const ShortcutTarget targets[] = {ShortcutTarget(WindowAction(WindowAction::leftHalf)),
                                      ShortcutTarget(TodoCommand(TodoCommand::toggleTodo)),
                                      ShortcutTarget::layout("L1"), ShortcutTarget::sizePicker()};
    const auto filter = welcome->welcomeShortcutFilter();
    for (bool showing : {true, false}) {
        for (Step s : Step::allCases()) {
            for (const auto& target : targets) {
                for (bool active : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "showing " << showing << ", " << s << ", "
                                                    << target << ", active " << active);
                    startAt(s);
                    if (!showing) welcome->isShowing.set(false);
                    desktop->activate(active ? desktop->ownPid() : other);
                    RunLoop::main().runUntilIdle();
                    const bool wanted = showing && s == Step::tryIt &&
                                        target.kind() == ShortcutTarget::Kind::action && active;
                    const auto sent = window->sent.size();
                    EXPECT_EQ(filter(target), wanted);
                    EXPECT_EQ(window->sent.size(), sent + (wanted ? 1 : 0));
                }
            }
        }
    }
}

TEST_F(WelcomeTest, EngineHoldsTheFilterFromStartToFinish) {
    make();
    EXPECT_FALSE(controller->engine().shortcutFilter());
    startAt(Step::tryIt);
    window->showWelcomeWindow();
    ASSERT_TRUE(controller->engine().shortcutFilter());
    EXPECT_TRUE(controller->engine().shortcutFilter()(
        ShortcutTarget(WindowAction(WindowAction::rightHalf))));
    welcome->finishWelcome();
    EXPECT_FALSE(controller->engine().shortcutFilter());
}

TEST_F(WelcomeTest, TryMovesTheWelcomeWindowWithTheUsersShortcut) {
    make();
    window->showWelcomeWindow();
    startAt(Step::tryIt);
    welcome->tryMoveWindow(WindowAction::leftHalf);
    // The window keeps the size its page gives it, centred in the left half.
    ASSERT_EQ(window->sent, std::vector<Rect>{Rect(80, 168, 560, 540)});
    EXPECT_EQ(welcome->tryPhase.get(), TryPhase::moved(WindowAction::leftHalf, "Left half"));

    preferences->setGap(10);
    welcome->tryMoveWindow(WindowAction::rightHalf);
    EXPECT_EQ(window->sent.back(), Rect(798, 168, 560, 540))
        << "centred in the right half inside the gap";
    EXPECT_EQ(welcome->tryPhase.get(), TryPhase::moved(WindowAction::rightHalf, "Right half"));
}

TEST_F(WelcomeTest, TryWithoutAWindowOrOffTheStepMovesNothing) {
    make();
    startAt(Step::tryIt);
    welcome->tryMoveWindow(WindowAction::leftHalf);  // no window
    EXPECT_TRUE(window->sent.empty());
    EXPECT_EQ(welcome->tryPhase.get(), TryPhase::waiting());

    window->showWelcomeWindow();
    welcome->goToStep(Step::macTiling, StepDirection::backward);
    welcome->tryMoveWindow(WindowAction::leftHalf);
    EXPECT_TRUE(window->sent.empty());
}

TEST_F(WelcomeTest, TilingChoiceIsWrittenOnlyWhenThereIsSomethingToDecide) {
    struct Case {
        std::string name;
        bool tilingOn;
        bool recordHeld;  // this app switched the options off and keeps what they were
        bool handsOver;
        std::optional<bool> storedHandover;  // kesta.macTiling.handover afterwards
        bool storeWritten;                   // the window manager's domain changed
        bool heldAfter;
    };
    const Case cases[] = {
        {"tiling off, hand over", false, false, true, std::nullopt, false, false},
        {"tiling off, leave on", false, false, false, std::nullopt, false, false},
        // The setter writes nothing for the value it already holds.
        {"tiling on, leave on", true, false, false, std::nullopt, false, false},
        {"tiling on, hand over", true, false, true, true, true, true},
        {"held, leave on: given back", false, true, false, false, true, false},
        {"held, hand over: kept", false, true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        tilingStore = std::make_shared<MemoryTilingStore>();
        if (!c.tilingOn)
            tilingStore->memory.values = {{MacTilingKey::edgeDrag, false},
                                          {MacTilingKey::topEdgeDrag, false},
                                          {MacTilingKey::optionAccelerator, false}};
        make();
        if (c.recordHeld) {
            preferences->setMacTilingHandover(true);
            tiling->storeRecord(
                MacTilingRecord{{MacTilingKey::edgeDrag, MacTilingSavedValue::on},
                                {MacTilingKey::topEdgeDrag, MacTilingSavedValue::on},
                                {MacTilingKey::optionAccelerator, MacTilingSavedValue::unset}});
        }
        startAt(Step::macTiling);
        welcome->handsOverTiling.set(c.handsOver);
        const int writes = tilingStore->memory.writes;
        welcome->continueStep();
        EXPECT_EQ(welcome->step.get(), Step::tryIt);
        EXPECT_EQ(stored(PreferenceKey::macTilingHandover), c.storedHandover);
        EXPECT_EQ(preferences->macTilingHandover(), c.handsOver && (c.tilingOn || c.recordHeld));
        EXPECT_EQ(tilingStore->memory.writes > writes, c.storeWritten);
        EXPECT_EQ(controller->state.get().macTilingHeld, c.heldAfter);
        EXPECT_EQ(controller->state.get().macTilingOn,
                  !c.heldAfter && (c.tilingOn || c.recordHeld));
    }
}

TEST_F(WelcomeTest, TilingChoiceOffTheTilingStepWritesNothing) {
    make();
    startAt(Step::shortcuts);
    welcome->handsOverTiling.set(true);
    welcome->chooseMacTilingHandover(Step::shortcuts);
    EXPECT_EQ(stored(PreferenceKey::macTilingHandover), std::nullopt);
}

TEST_F(WelcomeTest, BackAndContinueWalkTheSteps) {
    make();
    welcome->startWelcome();
    welcome->backStep();
    EXPECT_EQ(welcome->step.get(), Step::hello) << "nothing before hello";
    EXPECT_TRUE(welcome->forward.get());
    std::vector<Step> walked;
    for (int i = 0; i < 4; ++i) {
        welcome->continueStep();
        walked.push_back(welcome->step.get());
    }
    EXPECT_EQ(walked,
              (std::vector<Step>{Step::access, Step::shortcuts, Step::macTiling, Step::tryIt}));
    welcome->backStep();
    EXPECT_EQ(welcome->step.get(), Step::macTiling);
    EXPECT_FALSE(welcome->forward.get());
}

TEST_F(WelcomeTest, BackFromShortcutsPollsAgainAndLeavingAccessStops) {
    make();
    startAt(Step::shortcuts);
    EXPECT_FALSE(welcome->isPolling());
    welcome->backStep();
    EXPECT_EQ(welcome->step.get(), Step::access);
    EXPECT_FALSE(welcome->forward.get());
    EXPECT_TRUE(welcome->isPolling());

    welcome->askForAccessibility();
    ASSERT_TRUE(guide->following);
    welcome->continueStep();
    EXPECT_FALSE(welcome->isPolling());
    EXPECT_FALSE(guide->following);
    EXPECT_FALSE(welcome->waitingForAccessibility.get());

    welcome->goToStep(Step::access, StepDirection::forward);
    welcome->finishWelcome();
    EXPECT_FALSE(welcome->isPolling()) << "finishing stops the poll too";
}

TEST_F(WelcomeTest, APollTickOnAnotherStepStopsThePoll) {
    make();
    startAt(Step::access);
    welcome->step.set(Step::shortcuts);
    RunLoop::main().advance(0.5);
    EXPECT_FALSE(welcome->isPolling());
}

TEST_F(WelcomeTest, GrantWhileWaitingTellsTheGuideAndComesBack) {
    struct Case {
        std::string name;
        bool relaunchPending;
        int shows;
    };
    const Case cases[] = {{"no relaunch", false, 1}, {"relaunch pending", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        desktop->setTrusted(false);
        guide = std::make_shared<FakeGuide>();
        window = std::make_shared<FakeWindow>();
        relaunch = std::make_shared<FakeRelaunch>();
        make();
        startAt(Step::access);
        welcome->askForAccessibility();
        EXPECT_EQ(desktop->trustPromptCount(), 1);
        ASSERT_EQ(guide->shown.size(), 1u);
        EXPECT_EQ(guide->shown[0],
                  (KestaWelcomeGuide::Texts{"Orrinvel Kesta", "Turn on Orrinvel Kesta",
                                            "Switch it on in the list above. Not there? Drag "
                                            "this icon in.",
                                            "Orrinvel Kesta is on", "Taking you back…"}));
        EXPECT_EQ(
            desktop->openedURLs(),
            std::vector<std::string>{std::string(orrinvel::AccessibilityAccess::settingsURL)});

        RunLoop::main().advance(0.5);
        EXPECT_FALSE(welcome->accessibilityAllowed.get()) << "not granted yet";
        desktop->setTrusted(true);
        relaunch->pending = c.relaunchPending;
        RunLoop::main().advance(0.5);
        EXPECT_TRUE(welcome->accessibilityAllowed.get());
        EXPECT_TRUE(controller->state.get().hasAccessibility);
        EXPECT_EQ(guide->granted, 1);
        RunLoop::main().advance(0.89);
        EXPECT_EQ(window->shows, 0);
        RunLoop::main().advance(0.02);
        EXPECT_EQ(window->shows, c.shows);
        EXPECT_EQ(welcome->waitingForAccessibility.get(), c.relaunchPending);
        EXPECT_EQ(welcome->step.get(), Step::access);
        EXPECT_TRUE(welcome->isPolling()) << "the poll goes on while access shows";
        RunLoop::main().advance(2);
        EXPECT_EQ(guide->granted, 1) << "a grant already seen is not handled again";
    }
}

TEST_F(WelcomeTest, GrantWhileNotWaitingOnlyUpdatesThePage) {
    desktop->setTrusted(false);
    make();
    startAt(Step::access);
    desktop->setTrusted(true);
    RunLoop::main().advance(0.5);
    EXPECT_TRUE(welcome->accessibilityAllowed.get());
    RunLoop::main().advance(2);
    EXPECT_EQ(guide->granted, 0);
    EXPECT_EQ(window->shows, 0);
}

TEST_F(WelcomeTest, FinishRecordsTheEndAndClosesTheWindow) {
    make();
    window->showWelcomeWindow();
    startAt(Step::tryIt);
    welcome->continueStep();  // past the last step
    EXPECT_FALSE(welcome->isShowing.get());
    EXPECT_EQ(window->closes, 1);
    EXPECT_TRUE(preferences->welcomeFinished());
    EXPECT_EQ(stored(PreferenceKey::welcomeFinished), true);
    EXPECT_EQ(stored(PreferenceKey::loginItemSetUp), true);
    EXPECT_TRUE(loginEntryExists());

    // A second finish (the welcome opened again from the settings) sets up nothing again.
    std::filesystem::remove_all(autostart());
    startAt(Step::hello);
    welcome->finishWelcome();
    EXPECT_FALSE(loginEntryExists());
    EXPECT_EQ(stored(PreferenceKey::welcomeFinished), true);
}

TEST_F(WelcomeTest, StepPageAndTryChangesAreAnimated) {
    make();
    window->showWelcomeWindow();
    std::vector<std::pair<std::string, bool>> told;  // what changed, whether animated
    welcome->step.willSet().subscribe([&](const Step& s) {
        told.emplace_back("step " + std::string(s.storedName()),
                          welcome->changeAnimation() == house::OrrinvelMotion::standard());
    });
    welcome->forward.willSet().subscribe(
        [&](bool) { told.emplace_back("forward", welcome->changeAnimation().has_value()); });
    welcome->tryPhase.willSet().subscribe([&](const TryPhase& p) {
        told.emplace_back(p.isWaiting() ? "waiting" : "moved",
                          welcome->changeAnimation().has_value());
    });
    startAt(Step::tryIt);
    told.clear();
    welcome->tryMoveWindow(WindowAction::leftHalf);
    welcome->backStep();
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{
                        {"moved", true}, {"forward", false}, {"step mactiling", true}}));
    EXPECT_FALSE(welcome->changeAnimation());
}

TEST_F(WelcomeTest, CallbacksOfAGoneModelDoNothing) {
    make();
    welcome->openWelcomeAtLaunch(true);
    startAt(Step::access);
    welcome.reset();
    RunLoop::main().advance(1);
    EXPECT_EQ(window->shows, 0);
}

}  // namespace
}  // namespace kesta
