// The shortcut recorder in a window on the simulated desktop, with the real preferences,
// the controller and the working engine: the key rules, the end of a recording, a
// desktop that gives no monitor, two recorders at once, keys another app holds, and the
// buttons beside the recorder.
#include "ui/settings/window/shortcut_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/snap_engine_assembly.h"
#include "desktop/hot_key_center.h"
#include "engine/snap_engine.h"
#include "ui/settings/window/settings_test_support.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using platform::EventModifierFlags::capsLock;
using platform::EventModifierFlags::command;
using platform::EventModifierFlags::control;
using platform::EventModifierFlags::function;
using platform::EventModifierFlags::option;
using platform::EventModifierFlags::shift;
using platform::sim::InputDelivery;

constexpr std::uint16_t kA = 0, kK = 40, kF5 = 96, kF6 = 97, kF7 = 98, kDelete = 51,
                        kForwardDelete = 117, kEscape = 53, kLeftArrow = 123, kRightArrow = 124;

const ShortcutTarget kLeftHalf{WindowAction(WindowAction::leftHalf)};
const ShortcutTarget kRightHalf{WindowAction(WindowAction::rightHalf)};
const ShortcutTarget kNextDisplay{WindowAction(WindowAction::nextDisplay)};
const ShortcutTarget kTopRight{WindowAction(WindowAction::topRight)};
const ShortcutTarget kAlmostMaximize{WindowAction(WindowAction::almostMaximize)};

KeyShortcut keys(std::uint32_t code, KeyModifiers modifiers) {
    return {KeyCode{code}, modifiers};
}

// The settings world with the working engine in place of the logging one, and the
// recorder in a key window of this program.
class RecorderTest : public testing_support::SettingsWorld {
  public:
    void SetUp() override {
        SettingsWorld::SetUp();
        controller->stop();
        preferences->setAnimates(false);
        preferences->setGap(0);
        preferences->setAnywhere(false, preferences->anywhere().modifiers);
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        snap = makeSnapEngine(*preferences);
        controller->startController(snap);
        settle();
        ASSERT_TRUE(controller->state->engine.shortcutsRegistered);
    }
    void TearDown() override {
        for (auto& [pid, c] : snap->connections()) connections.push_back(c);
        windows.clear();
        SettingsWorld::TearDown();
        for (auto& c : connections) c->joinConnectionThread();
    }

    // A key window of this program showing `content`, the program in front.
    view::Window& show(view::View content, platform::Rect frame = {100, 100, 560, 120}) {
        windows.push_back(std::make_unique<view::Window>(
            view::Window::Options{.frame = frame, .title = "Settings"}));
        view::Window& w = *windows.back();
        w.setContent(std::move(content));
        w.makeKeyAndOrderFront();
        view::Application::shared().activate();
        settle();
        return w;
    }
    view::Window& showRecorder(const ShortcutTarget& target) {
        return show(ShortcutRecorder(target, context()));
    }

    void settle() {
        for (int round = 0; round < 6; ++round) {
            for (auto& [pid, c] : snap->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            testing_support::endTurn();
        }
    }
    void press(std::uint16_t code, std::uint64_t flags = 0) {
        desktop->pressKey(code, flags);
        settle();
    }
    void clickRecord(view::Window& w) {
        clickID(w.host(), "recorder.record");
        settle();
    }
    // The texts the window shows and its accessibility, one line each.
    static std::string shown(view::Window& w) {
        w.host().update();
        return texts(w.host()) + w.host().accessibilityDump();
    }
    static bool shows(view::Window& w, std::string_view text) {
        return shown(w).find(text) != std::string::npos;
    }

    std::optional<KeyShortcut> effective(const ShortcutTarget& t) const {
        return preferences->effectiveShortcut(t);
    }
    bool recording(const ShortcutTarget& t) const { return router->recording() == t; }
    InputDelivery lastKeyDown() const {
        auto all = desktop->inputDeliveries();
        auto it = std::find_if(all.rbegin(), all.rend(), [](const InputDelivery& d) {
            return d.event.type == platform::EventType::keyDown;
        });
        return it == all.rend() ? InputDelivery{} : *it;
    }
    std::vector<std::string> logTexts() const {
        std::vector<std::string> out;
        for (const auto& line : snap->log()) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }

    // Another application in front with one window at `bounds` (top-left coordinates).
    platform::WindowID launchNotes(platform::Rect bounds = {200, 150, 600, 400}) {
        notes =
            desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        desktop->activate(notes);
        const platform::WindowID n =
            desktop->addWindow({.pid = notes, .bounds = bounds, .title = "Untitled"});
        desktop->raiseWindow(n);
        settle();
        return n;
    }

    std::shared_ptr<KestaSnapEngine> snap;
    std::vector<std::shared_ptr<AXAppConnection>> connections;
    std::vector<std::unique_ptr<view::Window>> windows;
    pid_t notes = 0;
    // The left half of the 1280 × 800 screen below its 80-point menu band, no gap.
    static constexpr platform::Rect kLeftHalfBounds{0, 80, 640, 720};
};

TEST_F(RecorderTest, TheKeyRules) {
    struct Case {
        std::string name;
        std::uint64_t held;  // modifier keys held down around the press
        std::uint16_t key;
        std::optional<std::optional<KeyShortcut>> saved;  // none: nothing saved
        bool goesOn;                                      // the recording goes on
    };
    const auto cmd = KeyModifiers::command, ctl = KeyModifiers::control, opt = KeyModifiers::option,
               sh = KeyModifiers::shift;
    const std::optional<KeyShortcut> cleared;
    const Case cases[] = {
        {"A", 0, kA, std::nullopt, true},
        {"⇧A", shift, kA, std::nullopt, true},
        {"F5", function, kF5, keys(kF5, {}), false},
        {"⇧F5", shift | function, kF5, keys(kF5, sh), false},
        {"⌘⌫", command, kDelete, keys(kDelete, cmd), false},
        {"⌃⎋", control, kEscape, keys(kEscape, ctl), false},
        {"⇧⌫", shift, kDelete, std::nullopt, true},
        {"⌫", 0, kDelete, cleared, false},
        {"⌦", function, kForwardDelete, cleared, false},
        {"⎋", 0, kEscape, std::nullopt, false},
        {"caps lock ⌃⌥K", capsLock | control | option, kK, keys(kK, ctl | opt), false},
    };
    view::Window& w = showRecorder(kLeftHalf);
    const auto before = effective(kLeftHalf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickRecord(w);
        ASSERT_TRUE(recording(kLeftHalf));
        EXPECT_FALSE(controller->state->engine.shortcutsRegistered);
        desktop->holdModifiers(c.held);
        press(c.key);
        desktop->releaseModifiers(c.held);
        settle();
        // Whatever the rules say, the key never reaches the window or a hot key.
        EXPECT_EQ(lastKeyDown().receiver, InputDelivery::Receiver::application);
        EXPECT_EQ(lastKeyDown().pid, desktop->ownPid());
        EXPECT_EQ(effective(kLeftHalf), c.saved ? *c.saved : before);
        EXPECT_EQ(recording(kLeftHalf), c.goesOn);
        EXPECT_EQ(shows(w, "Type the shortcut"), c.goesOn);
        EXPECT_EQ(controller->state->engine.shortcutsRegistered, !c.goesOn);
        if (c.goesOn) clickRecord(w);
        EXPECT_FALSE(recording(kLeftHalf));
        preferences->resetShortcuts();
        snap->preferencesChanged(KestaPreferenceChange::shortcuts, *preferences);
        settle();
    }
}

TEST_F(RecorderTest, HeldModifiersShowUntilReleased) {
    view::Window& w = showRecorder(kLeftHalf);
    EXPECT_TRUE(shows(w, "Record a new shortcut"));
    clickRecord(w);
    EXPECT_TRUE(shows(w, "Type the shortcut"));
    EXPECT_TRUE(shows(w, "Stop recording"));
    EXPECT_FALSE(shows(w, "Change"));
    desktop->holdModifiers(control | option);
    settle();
    EXPECT_TRUE(shows(w, "⌃⌥…"));
    desktop->releaseModifiers(control | option);
    settle();
    EXPECT_TRUE(shows(w, "Type the shortcut"));
    EXPECT_FALSE(shows(w, "…"));
}

TEST_F(RecorderTest, AnotherTargetsKeysAreTakenOverWithoutMovingAWindow) {
    const platform::WindowID window = launchNotes();
    view::Window& w = showRecorder(kLeftHalf);
    clickRecord(w);
    const std::size_t mark = snap->log().size();
    press(kRightArrow, control | option | command | function);  // the keys of Next display
    EXPECT_EQ(lastKeyDown().receiver, InputDelivery::Receiver::application);
    EXPECT_EQ(desktop->window(window)->bounds, (platform::Rect{200, 150, 600, 400}));
    EXPECT_EQ(effective(kLeftHalf), keys(kRightArrow, KeyModifiers::control | KeyModifiers::option |
                                                          KeyModifiers::command));
    EXPECT_EQ(effective(kNextDisplay), std::nullopt);
    EXPECT_EQ(preferences->shortcutOverrides().size(), 2u);
    EXPECT_FALSE(recording(kLeftHalf));

    const auto stored = preferences->defaults().object(PreferenceKey::shortcuts);
    ASSERT_TRUE(stored && stored->dataValue());
    const auto data = *stored->dataValue();
    const auto json = nlohmann::ordered_json::parse(data.begin(), data.end(), nullptr, false);
    EXPECT_EQ(json["leftHalf"], nlohmann::ordered_json::parse(R"({"key":124,"modifiers":11})"));
    EXPECT_TRUE(json["nextDisplay"].is_null());
    const auto lines = logTexts();
    EXPECT_NE(std::find(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                        "preferences: shortcuts"),
              lines.end());

    // The new keys work for the app in front.
    desktop->activate(notes);
    press(kRightArrow, control | option | command | function);
    EXPECT_EQ(lastKeyDown().receiver, InputDelivery::Receiver::hotKey);
    EXPECT_EQ(desktop->window(window)->bounds, kLeftHalfBounds);
}

TEST_F(RecorderTest, LeavingThePageEndsTheRecordingAndTheHotKeysWorkAgain) {
    view::Window& w = showRecorder(kLeftHalf);
    clickRecord(w);
    ASSERT_FALSE(controller->state->engine.shortcutsRegistered);
    w.setContent(view::Text("Another page"));
    settle();
    EXPECT_FALSE(router->recording());
    EXPECT_TRUE(controller->state->engine.shortcutsRegistered);
    // The monitor went with it: keys reach whatever is in front again.
    const platform::WindowID window = launchNotes();
    press(kLeftArrow, control | option | function);
    EXPECT_EQ(lastKeyDown().receiver, InputDelivery::Receiver::hotKey);
    EXPECT_EQ(desktop->window(window)->bounds, kLeftHalfBounds);
    EXPECT_EQ(effective(kLeftHalf), keys(kLeftArrow, KeyModifiers::control | KeyModifiers::option));
}

TEST_F(RecorderTest, AClickOnTheCapsuleStopsAndKeepsTheKeys) {
    view::Window& w = showRecorder(kLeftHalf);
    clickRecord(w);
    clickRecord(w);
    EXPECT_FALSE(router->recording());
    EXPECT_TRUE(controller->state->engine.shortcutsRegistered);
    view::Application::shared().activate();
    press(kK, control | option);  // no monitor swallows it, nothing is saved
    EXPECT_EQ(effective(kLeftHalf), keys(kLeftArrow, KeyModifiers::control | KeyModifiers::option));
}

TEST_F(RecorderTest, WithoutAMonitorTheRecordingShowsUntilAClick) {
    desktop->setRefusesLocalMonitors(true);
    view::Window& w = showRecorder(kLeftHalf);
    clickRecord(w);
    EXPECT_TRUE(shows(w, "Type the shortcut"));
    EXPECT_TRUE(recording(kLeftHalf));
    const platform::WindowID window = launchNotes();
    press(kLeftArrow, control | option | function);  // the hot keys stay off
    EXPECT_EQ(lastKeyDown().receiver, InputDelivery::Receiver::application);
    EXPECT_EQ(desktop->window(window)->bounds, (platform::Rect{200, 150, 600, 400}));
    EXPECT_FALSE(controller->state->engine.shortcutsRegistered);

    clickRecord(w);
    EXPECT_FALSE(router->recording());
    EXPECT_TRUE(controller->state->engine.shortcutsRegistered);
    desktop->activate(notes);
    press(kLeftArrow, control | option | function);
    EXPECT_EQ(desktop->window(window)->bounds, kLeftHalfBounds);
}

TEST_F(RecorderTest, OnlyTheRecorderThatOwnsTheRecordingSaves) {
    view::Window& first = show(ShortcutRecorder(kLeftHalf, context()), {100, 100, 560, 120});
    view::Window& second = show(ShortcutRecorder(kRightHalf, context()), {100, 300, 560, 120});
    clickRecord(first);
    clickRecord(second);
    EXPECT_TRUE(recording(kRightHalf));
    EXPECT_TRUE(shows(second, "Type the shortcut"));
    EXPECT_FALSE(shows(first, "Type the shortcut"));

    press(kF6, function);
    EXPECT_EQ(effective(kRightHalf), keys(kF6, {}));
    EXPECT_EQ(effective(kLeftHalf), keys(kLeftArrow, KeyModifiers::control | KeyModifiers::option));
    EXPECT_FALSE(router->recording());
    EXPECT_TRUE(controller->state->engine.shortcutsRegistered);

    // The first recorder let go of its monitor: a later key is no shortcut of anything.
    press(kF7, function);
    EXPECT_EQ(effective(kLeftHalf), keys(kLeftArrow, KeyModifiers::control | KeyModifiers::option));
    EXPECT_EQ(preferences->shortcutOverrides().size(), 1u);
}

TEST_F(RecorderTest, KeysAnotherAppHoldsAreSavedAndReportedTaken) {
    const std::uint32_t hyperK = platform::HotKeyModifier::control |
                                 platform::HotKeyModifier::option |
                                 platform::HotKeyModifier::command;
    view::Window& w = showRecorder(kTopRight);
    clickRecord(w);
    press(kK, control | option | command);
    EXPECT_EQ(effective(kTopRight),
              keys(kK, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command));
    const auto taken = [&] {
        const auto& list = controller->state->engine.shortcutsTaken;
        return std::find(list.begin(), list.end(), kTopRight) != list.end();
    };
    EXPECT_FALSE(taken());

    // Another application holds the keys; once the engine registers again, they are taken.
    const pid_t other =
        desktop->launch({.bundleIdentifier = "com.example.Grabber", .localizedName = "Grabber"});
    desktop->holdHotKey(kK, hyperK, other);
    view::Application::shared().activate();
    clickRecord(w);
    clickRecord(w);
    EXPECT_TRUE(taken());

    desktop->releaseHotKeysOf(other);
    clickRecord(w);
    clickRecord(w);
    EXPECT_FALSE(taken());
}

TEST_F(RecorderTest, TheButtonsBesideTheRecorder) {
    view::Window& w = showRecorder(kLeftHalf);
    // The built-in keys: caps, Change and Clear, no Default.
    EXPECT_TRUE(shows(w, "⌃ ⌥ ←"));
    EXPECT_TRUE(shows(w, "Change"));
    EXPECT_FALSE(shows(w, "Default"));

    clickID(w.host(), "recorder.clear");
    settle();
    EXPECT_EQ(effective(kLeftHalf), std::nullopt);
    EXPECT_FALSE(recording(kLeftHalf));
    EXPECT_TRUE(shows(w, "Record"));
    EXPECT_FALSE(shows(w, "Change"));
    EXPECT_TRUE(shows(w, "Recommended: ⌃⌥←"));

    clickID(w.host(), "recorder.default");
    settle();
    EXPECT_EQ(effective(kLeftHalf), keys(kLeftArrow, KeyModifiers::control | KeyModifiers::option));
    EXPECT_TRUE(preferences->shortcutOverrides().empty());
    EXPECT_FALSE(shows(w, "Default"));

    clickID(w.host(), "recorder.change");
    settle();
    EXPECT_TRUE(recording(kLeftHalf));
    press(kF5, function);
    EXPECT_EQ(effective(kLeftHalf), keys(kF5, {}));
}

TEST_F(RecorderTest, DefaultWithoutABuiltInShortcutClearsIt) {
    ASSERT_EQ(kAlmostMaximize.defaultShortcut(), std::nullopt);
    view::Window& w = showRecorder(kAlmostMaximize);
    EXPECT_TRUE(shows(w, "Record"));
    EXPECT_FALSE(shows(w, "Default"));
    clickRecord(w);
    press(kF5, function);
    EXPECT_TRUE(shows(w, "No shortcut by default"));
    clickID(w.host(), "recorder.default");
    settle();
    EXPECT_EQ(effective(kAlmostMaximize), std::nullopt);
    EXPECT_TRUE(preferences->usesDefaultShortcut(kAlmostMaximize));
}

TEST_F(RecorderTest, ALayoutNeverShowsDefault) {
    SavedLayout layout;
    layout.id = "0A1B2C3D-0000-4000-8000-000000000001";
    layout.name = "Desk";
    preferences->addLayout(layout);
    const ShortcutTarget target = ShortcutTarget::layout(layout.id);
    view::Window& w = showRecorder(target);
    clickRecord(w);
    press(kK, control | option | command);
    EXPECT_EQ(preferences->savedLayout(layout.id)->shortcut,
              keys(kK, KeyModifiers::control | KeyModifiers::option | KeyModifiers::command));
    EXPECT_FALSE(preferences->usesDefaultShortcut(target));
    EXPECT_TRUE(shows(w, "Clear"));
    EXPECT_FALSE(shows(w, "Default"));
}

}  // namespace
}  // namespace kesta
