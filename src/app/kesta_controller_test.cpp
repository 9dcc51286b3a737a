#include "app/kesta_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mac_tiling_test_support.h"
#include "app/snap_engine_assembly.h"
#include "app_model/layout_capture.h"
#include "app_model/stub_engine.h"
#include "engine/snap_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::RunLoop;
using platform::sim::SimDesktop;
using platform::sim::SimScreen;

constexpr std::string_view kLaptopUUID = "11111111-1111-1111-1111-111111111111";
constexpr std::string_view kStudioUUID = "22222222-2222-2222-2222-222222222222";
constexpr std::string_view kBeamerUUID = "33333333-3333-3333-3333-333333333333";

// An engine that records what the controller asks of it.
class RecordingEngine final : public KestaWindowEngine {
  public:
    struct Restore {
        std::string layoutID;
        std::optional<std::string> display;
        std::string reason;
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    using Pause = std::optional<KestaPause>;

    const Callback& onReportChange() const override { return onReportChange_; }
    void setOnReportChange(Callback c) override { onReportChange_ = std::move(c); }
    KestaEngineReport report() const override { return report_; }
    void startEngine(const std::vector<KestaDisplay>& displays, KestaPreferences&) override {
        startedWith.push_back(displays);
    }
    void stop() override { ++stops; }
    void setActive(bool active, std::optional<KestaPause> pause) override {
        EXPECT_EQ(active, !pause);
        told.push_back(pause);
    }
    void preferencesChanged(KestaPreferenceChange change, KestaPreferences&) override {
        changes.push_back(change);
    }
    void displaysChanged(const std::vector<KestaDisplay>& displays) override {
        displayLists.push_back(displays);
    }
    void perform(WindowAction) override {}
    void todo(TodoCommand) override {}
    void openSizePicker() override {}
    void captureLayout(std::optional<std::string> display, CaptureCompletion completion) override {
        captures.push_back(display);
        completion(capture);
    }
    void restore(const SavedLayout& layout, std::optional<std::string> display,
                 std::string reason) override {
        restores.push_back({layout.id, std::move(display), std::move(reason)});
    }
    void setShortcutsSuspended(bool) override {}
    void remakeEventTap() override {}
    const ShortcutFilter& shortcutFilter() const override { return filter_; }
    void setShortcutFilter(ShortcutFilter f) override { filter_ = std::move(f); }
    const Callback& onToggleTodo() const override { return onToggleTodo_; }
    void setOnToggleTodo(Callback c) override { onToggleTodo_ = std::move(c); }

    void setReport(KestaEngineReport report) {
        report_ = std::move(report);
        if (onReportChange_) onReportChange_();
    }

    std::vector<std::vector<KestaDisplay>> startedWith;
    std::vector<Pause> told;
    std::vector<KestaPreferenceChange> changes;
    std::vector<std::vector<KestaDisplay>> displayLists;
    std::vector<std::optional<std::string>> captures;
    std::vector<Restore> restores;
    std::optional<LayoutCapture> capture;  // what a capture answers
    int stops = 0;

  private:
    Callback onReportChange_, onToggleTodo_;
    ShortcutFilter filter_;
    KestaEngineReport report_;
};

using testing_support::MemoryTilingStore;

SavedLayout layoutOn(std::string_view display, std::string id, bool restoresOnConnect) {
    SavedLayout layout;
    layout.id = std::move(id);
    layout.name = "Desk";
    layout.display = {std::string(display), "Studio", Rect(0, 0, 2560, 1440),
                      Rect(0, 0, 2560, 1415)};
    LayoutWindow window;
    window.bundleID = "com.example.editor";
    window.appName = "Editor";
    window.frame = Rect(0, 0, 1280, 1415);
    layout.windows = {window};
    layout.restoresOnConnect = restoresOnConnect;
    return layout;
}

class ControllerTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        platform::Defaults::setStoreFolder(folder.path());
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.controllertests"));
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore,
            .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta.controllertests"),
            .isLiveCopy = [](pid_t) { return false; }});
        laptop = desktop->addScreen({.name = "Built-in Display",
                                     .frame = {0, 0, 1512, 982},
                                     .builtIn = true,
                                     .uuid = std::string(kLaptopUUID)});
    }
    void TearDown() override {
        if (controller) controller->stop();
        controller.reset();
        RunLoop::main().runUntilIdle();
        platform::Defaults::setStoreFolder(std::nullopt);
    }

    // A started controller on the recording engine.
    void start() {
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        engine = std::make_shared<RecordingEngine>();
        controller->startController(engine);
    }
    platform::DisplayID plugStudio() {
        return desktop->addScreen(
            {.name = "Studio", .frame = {1512, 0, 2560, 1440}, .uuid = std::string(kStudioUUID)});
    }
    pid_t launch(std::string bundleID,
                 platform::ActivationPolicy policy = platform::ActivationPolicy::regular) {
        platform::sim::SimApp app;
        if (!bundleID.empty()) app.bundleIdentifier = bundleID;
        app.localizedName = "App " + bundleID;
        app.activationPolicy = policy;
        const pid_t pid = desktop->launch(app);
        desktop->activate(pid);
        RunLoop::main().runUntilIdle();
        return pid;
    }
    std::vector<std::string> uuids(const std::vector<KestaDisplay>& displays) {
        std::vector<std::string> out;
        for (const auto& d : displays) out.push_back(d.uuid);
        return out;
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<MemoryTilingStore> tilingStore = std::make_shared<MemoryTilingStore>();
    std::unique_ptr<KestaMacTiling> tiling;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<RecordingEngine> engine;
    platform::DisplayID laptop = 0;
};

TEST(KestaStateTest, StatusLineTakesTheFirstRowThatHolds) {
    auto state = [](auto change) {
        KestaState s;
        s.hasAccessibility = true;
        s.snapAreasOn = false;
        change(s);
        return s;
    };
    auto taken = [](int n) {
        std::vector<ShortcutTarget> targets;
        for (int i = 0; i < n; ++i) targets.push_back(ShortcutTarget::all()[std::size_t(i)]);
        return targets;
    };
    struct Case {
        KestaState state;
        std::string line;
    };
    const Case cases[] = {
        {state([](KestaState& s) {
             s.isEnabled = false, s.hasAccessibility = false, s.isLocked = true;
         }),
         "Off for now"},
        {state([](KestaState& s) { s.hasAccessibility = false, s.isLocked = true; }),
         "Needs Accessibility"},
        {state([&](KestaState& s) { s.isLocked = true, s.engine.shortcutsTaken = taken(2); }),
         "Paused while the screen is locked"},
        {state([&](KestaState& s) { s.engine.shortcutsTaken = taken(1), s.todoOn = true; }),
         "1 shortcut is another app\u2019s"},
        {state([&](KestaState& s) { s.engine.shortcutsTaken = taken(2), s.snapAreasOn = true; }),
         "2 shortcuts are another app\u2019s"},
        {state([&](KestaState& s) { s.engine.shortcutsTaken = taken(12); }),
         "12 shortcuts are another app\u2019s"},
        {state([](KestaState& s) { s.todoOn = true, s.snapAreasOn = true; }),
         "Shortcuts, snap areas and Todo on"},
        {state([](KestaState& s) { s.todoOn = true; }), "Shortcuts and Todo on"},
        {state([](KestaState& s) { s.snapAreasOn = true; }), "Shortcuts and snap areas on"},
        {state([](KestaState&) {}), "Shortcuts on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.state.statusLine(), c.line);
    }
    const KestaState initial = KestaState::initial();
    EXPECT_TRUE(initial.isEnabled && initial.snapAreasOn && initial.macTilingOn);
    EXPECT_FALSE(initial.hasAccessibility || initial.isLocked || initial.macTilingHeld ||
                 initial.todoOn);
    EXPECT_EQ(initial.engine, KestaEngineReport{});
}

TEST_F(ControllerTest, TheEngineIsToldOncePerChangeOfPause) {
    using Pause = RecordingEngine::Pause;
    start();
    EXPECT_EQ(engine->told, (std::vector<Pause>{std::nullopt}));
    EXPECT_EQ(controller->state->statusLine(), "Shortcuts and snap areas on");
    controller->refreshState();
    controller->recheck();
    EXPECT_EQ(engine->told.size(), 1u);

    desktop->setTrusted(false);
    RunLoop::main().advance(1);
    EXPECT_EQ(controller->state->statusLine(), "Needs Accessibility");
    desktop->setScreenLocked(true);  // still no Accessibility: the same pause
    RunLoop::main().runUntilIdle();
    desktop->setTrusted(true);
    RunLoop::main().advance(1);
    EXPECT_EQ(controller->state->statusLine(), "Paused while the screen is locked");
    desktop->screensSleep();
    desktop->setScreenLocked(false);  // the screens still sleep
    RunLoop::main().runUntilIdle();
    desktop->sessionResignActive();  // the session is away before the screens wake
    desktop->screensWake();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(controller->state->isLocked);
    desktop->sessionBecomeActive();
    RunLoop::main().runUntilIdle();
    preferences->setEnabled(false);
    controller->refreshState();
    EXPECT_EQ(controller->state->statusLine(), "Off for now");
    controller->refreshState();

    EXPECT_EQ(engine->told,
              (std::vector<Pause>{std::nullopt, KestaPause::noAccessibility, KestaPause::locked,
                                  std::nullopt, KestaPause::off}));
}

TEST_F(ControllerTest, StartReadsTheWorldAndPublishesOnlyRealChanges) {
    std::vector<bool> trust;
    const pid_t editor = launch("com.example.editor");
    start();
    controller->onAccessibility = [&](bool trusted) { trust.push_back(trusted); };
    EXPECT_EQ(uuids(engine->startedWith.at(0)), std::vector<std::string>{std::string(kLaptopUUID)});
    EXPECT_EQ(controller->state->frontApp,
              (KestaFrontApp{"com.example.editor", "App com.example.editor", editor}));
    EXPECT_TRUE(controller->state->hasAccessibility);

    int published = 0;
    controller->observeWillChange([&] { ++published; });
    controller->refreshState();
    EXPECT_EQ(published, 0);
    preferences->setIgnored("com.example.editor", true);
    controller->refreshState();
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(controller->state->frontAppIgnored);
    EXPECT_EQ(trust, (std::vector<bool>{true, true}));  // every refresh while started

    KestaEngineReport report;
    report.shortcutsRegistered = true;
    engine->setReport(report);
    EXPECT_EQ(controller->state->engine, report);
    EXPECT_EQ(published, 2);
}

TEST_F(ControllerTest, TheFrontAppFollowsRegularAppsWithABundleID) {
    const pid_t editor = launch("com.example.editor");
    start();
    const KestaFrontApp front{"com.example.editor", "App com.example.editor", editor};
    launch("");                                                          // no bundle id
    launch("com.example.extra", platform::ActivationPolicy::accessory);  // a menu-bar extra
    desktop->activate(desktop->ownPid());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->state->frontApp, front);

    const pid_t other = launch("com.example.mail");
    desktop->activate(editor);
    RunLoop::main().runUntilIdle();
    desktop->terminate(other);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->state->frontApp, front);
    desktop->terminate(editor);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(controller->frontApp(), std::nullopt);
}

TEST_F(ControllerTest, ABurstOfScreenChangesSettlesIntoOneDisplayRead) {
    start();
    const auto studio = plugStudio();
    for (int i = 1; i < 5; ++i) {
        RunLoop::main().advance(0.05);
        desktop->updateScreen(studio,
                              [&](SimScreen& s) { s.name = "Studio " + std::to_string(i); });
    }
    RunLoop::main().advance(KestaController::displaysSettleDelay - 0.01);
    EXPECT_TRUE(engine->displayLists.empty());
    RunLoop::main().advance(0.01);
    ASSERT_EQ(engine->displayLists.size(), 1u);
    EXPECT_EQ(engine->displayLists[0].at(1).name, "Studio 4");
    EXPECT_EQ(controller->state->displays, engine->displayLists[0]);

    int published = 0;
    controller->observeWillChange([&] { ++published; });
    desktop->updateScreen(studio, [](SimScreen&) {});  // nothing really changed
    RunLoop::main().advance(1);
    EXPECT_EQ(engine->displayLists.size(), 1u);
    EXPECT_EQ(published, 0);
}

TEST_F(ControllerTest, APluggedDisplayGetsItsLayoutBackAfterTheSettle) {
    preferences->addLayout(layoutOn(kStudioUUID, "L-1", true));
    preferences->addLayout(layoutOn(kBeamerUUID, "L-2", true));
    start();
    plugStudio();
    RunLoop::main().advance(KestaController::displaysSettleDelay);
    EXPECT_EQ(controller->pendingConnectRestores(),
              std::vector<std::string>{std::string(kStudioUUID)});
    RunLoop::main().advance(KestaController::connectRestoreDelay - 0.01);
    EXPECT_TRUE(engine->restores.empty());
    RunLoop::main().advance(0.01);
    EXPECT_EQ(engine->restores, (std::vector<RecordingEngine::Restore>{
                                    {"L-1", std::string(kStudioUUID), "display connected"}}));
    EXPECT_TRUE(controller->pendingConnectRestores().empty());
}

TEST_F(ControllerTest, UnplugAndReplugGiveOneRestore) {
    struct Case {
        const char* what;
        double unplugged;  // how long the display stays away
    };
    for (const Case& c : {Case{"within the settle", 0.1}, Case{"after the settle", 0.5}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        preferences->addLayout(layoutOn(kStudioUUID, "L-1", true));
        start();
        auto studio = plugStudio();
        RunLoop::main().advance(KestaController::displaysSettleDelay + 0.2);
        desktop->removeScreen(studio);
        RunLoop::main().advance(c.unplugged);
        plugStudio();
        RunLoop::main().advance(5);
        EXPECT_EQ(engine->restores.size(), 1u);
        TearDown();
    }
}

TEST_F(ControllerTest, ARearrangedDisplayOrderFindsTheDisplayByItsUUID) {
    preferences->addLayout(layoutOn(kStudioUUID, "L-1", true));
    start();
    desktop->removeScreen(laptop);
    plugStudio();  // now first, with another display number
    desktop->addScreen({.name = "Built-in Display",
                        .frame = {-1512, 0, 1512, 982},
                        .uuid = std::string(kLaptopUUID)});
    RunLoop::main().advance(5);
    EXPECT_EQ(uuids(controller->displays()),
              (std::vector<std::string>{std::string(kStudioUUID), std::string(kLaptopUUID)}));
    EXPECT_EQ(engine->restores, (std::vector<RecordingEngine::Restore>{
                                    {"L-1", std::string(kStudioUUID), "display connected"}}));
}

TEST_F(ControllerTest, AConnectRestoreChecksTheStateAndTheLayoutAgain) {
    struct Case {
        const char* what;
        std::function<void(ControllerTest&)> meanwhile;
    };
    const Case cases[] = {
        {"locked", [](ControllerTest& t) { t.desktop->setScreenLocked(true); }},
        {"switched off",
         [](ControllerTest& t) { t.preferences->setEnabled(false), t.controller->refreshState(); }},
        {"no longer marked",
         [](ControllerTest& t) { t.preferences->setRestoresOnConnect("L-1", false); }},
        {"another layout marked",
         [](ControllerTest& t) {
             t.preferences->addLayout(layoutOn(kStudioUUID, "L-9", false));
             t.preferences->setRestoresOnConnect("L-9", true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        preferences->addLayout(layoutOn(kStudioUUID, "L-1", true));
        start();
        plugStudio();
        RunLoop::main().advance(KestaController::displaysSettleDelay + 0.5);
        c.meanwhile(*this);
        RunLoop::main().advance(5);
        EXPECT_TRUE(engine->restores.empty());
        TearDown();
    }
}

TEST_F(ControllerTest, SavingRecapturingAndRenamingLayouts) {
    start();
    LayoutCapture capture;
    capture.display = layoutOn(kStudioUUID, "x", false).display;
    LayoutWindow editor, notes, editor2;
    editor.bundleID = "com.example.editor", editor.appName = "Editor";
    notes.bundleID = "com.example.notes", notes.appName = "Notes";
    editor2 = editor;
    capture.windows = {editor, notes, editor2};
    engine->capture = capture;

    std::vector<std::optional<SavedLayout>> saved;
    auto keep = [&](std::optional<SavedLayout> l) { saved.push_back(std::move(l)); };
    controller->saveLayout(std::string(" \n\t"), std::nullopt, keep);
    controller->saveLayout(std::string("  Morning "), std::string(kStudioUUID), keep);
    ASSERT_EQ(saved.size(), 2u);
    ASSERT_TRUE(saved[0] && saved[1]);
    EXPECT_EQ(saved[0]->name, "Editor and Notes");
    EXPECT_EQ(saved[1]->name, "Morning");
    EXPECT_EQ(saved[0]->id.size(), 36u);
    EXPECT_NE(saved[0]->id, saved[1]->id);
    EXPECT_FALSE(saved[0]->restoresOnConnect);
    EXPECT_EQ(engine->captures,
              (std::vector<std::optional<std::string>>{std::nullopt, std::string(kStudioUUID)}));
    EXPECT_EQ(preferences->layouts().size(), 2u);
    EXPECT_EQ(engine->changes,
              (std::vector<KestaPreferenceChange>(2, KestaPreferenceChange::layouts)));

    controller->renameLayout(saved[1]->id, "   ");
    EXPECT_EQ(preferences->savedLayout(saved[1]->id)->name, "Morning");
    controller->renameLayout(saved[1]->id, " Evening\n");
    EXPECT_EQ(preferences->savedLayout(saved[1]->id)->name, "Evening");

    // The layout's display is not connected: the front window's screen is captured.
    std::vector<bool> recaptured;
    controller->recaptureLayout(saved[1]->id, [&](bool ok) { recaptured.push_back(ok); });
    controller->recaptureLayout("no such layout", [&](bool ok) { recaptured.push_back(ok); });
    engine->capture->windows.clear();  // a capture that finds nothing fails
    controller->recaptureLayout(saved[1]->id, [&](bool ok) { recaptured.push_back(ok); });
    controller->saveLayout(std::nullopt, std::nullopt, keep);
    EXPECT_EQ(recaptured, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(engine->captures.back(), std::nullopt);
    EXPECT_EQ(saved.back(), std::nullopt);
    EXPECT_EQ(preferences->layouts().size(), 2u);

    // While off nothing is asked of the engine.
    const std::size_t asked = engine->captures.size();
    preferences->setEnabled(false);
    controller->refreshState();
    controller->saveLayout(std::nullopt, std::nullopt, keep);
    controller->recaptureLayout(saved[1]->id, [&](bool ok) { recaptured.push_back(ok); });
    EXPECT_EQ(engine->captures.size(), asked);
    EXPECT_EQ(saved.back(), std::nullopt);
    EXPECT_EQ(recaptured.back(), false);
}

TEST_F(ControllerTest, TheTodoToggleFlipsTheSettingAndTellsTheEngine) {
    preferences->setTodoApp("com.example.notes");
    start();
    engine->onToggleTodo()();
    EXPECT_TRUE(preferences->todoOn());
    EXPECT_TRUE(controller->state->todoOn);
    EXPECT_EQ(controller->state->statusLine(), "Shortcuts, snap areas and Todo on");
    engine->onToggleTodo()();
    EXPECT_FALSE(controller->state->todoOn);
    EXPECT_EQ(engine->changes,
              (std::vector<KestaPreferenceChange>(2, KestaPreferenceChange::todo)));
}

TEST_F(ControllerTest, TheTilingIsHeldAsThePreferencesWantAndGivenBackAtStop) {
    tilingStore->memory.values = {{MacTilingKey::topEdgeDrag, true}};
    preferences->setMacTilingHandover(true);
    start();
    EXPECT_TRUE(controller->state->macTilingHeld);
    EXPECT_FALSE(controller->state->macTilingOn);

    preferences->setSnapAreasOn(false);
    controller->refreshMacTiling();
    controller->refreshState();
    EXPECT_FALSE(controller->state->macTilingHeld);
    EXPECT_TRUE(controller->state->macTilingOn);
    EXPECT_EQ(tilingStore->memory.values,
              (std::map<MacTilingKey::Value, bool>{{MacTilingKey::topEdgeDrag, true}}));

    preferences->setSnapAreasOn(true);
    controller->refreshMacTiling();
    controller->stop();
    EXPECT_EQ(tilingStore->memory.values,
              (std::map<MacTilingKey::Value, bool>{{MacTilingKey::topEdgeDrag, true}}));
    EXPECT_EQ(engine->stops, 1);
    controller->refreshMacTiling();  // nothing is held after the final give-back
    EXPECT_EQ(tiling->saved(), std::nullopt);
    controller.reset();
}

TEST_F(ControllerTest, StoppingBeforeStartStillGivesTheTilingBack) {
    tiling->hold(true);
    ASSERT_TRUE(tiling->saved());
    auto early =
        KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
    early->stop();
    EXPECT_EQ(tiling->saved(), std::nullopt);
    EXPECT_TRUE(tiling->isFinished());
    EXPECT_EQ(tilingStore->memory.values, (std::map<MacTilingKey::Value, bool>{}));
}

TEST_F(ControllerTest, TheWorkingEnginePausesWithTheController) {
    preferences->setAnywhere(false, preferences->anywhere().modifiers);
    controller =
        KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
    EXPECT_NE(dynamic_cast<KestaStubEngine*>(&controller->engine()), nullptr);
    auto snap = makeSnapEngine(*preferences);
    controller->startController(snap);
    EXPECT_TRUE(snap->isActive());
    EXPECT_TRUE(controller->state->engine.shortcutsRegistered);
    desktop->setScreenLocked(true);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(snap->isActive());
    EXPECT_EQ(snap->pause(), KestaPause::locked);
    EXPECT_FALSE(controller->state->engine.shortcutsRegistered);
    controller->stop();
    EXPECT_FALSE(snap->started());
}

}  // namespace
}  // namespace kesta
