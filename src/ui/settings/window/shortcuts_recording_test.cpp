// The Shortcuts section in the settings window with the working engine on the
// simulated desktop: recording through the list and the page, keys another app
// holds, and the grid the size picker opens with. Driven by the desktop's pointer
// and keyboard.
#include <algorithm>

#include "app/snap_engine_assembly.h"
#include "desktop/hot_key_center.h"
#include "engine/snap_engine.h"
#include "gestures/controllers/size_picker.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "ui/settings/window/settings_test_support.h"
#include "ui/settings/window/settings_window_controller.h"
#include "ui/settings/window/shortcuts_column.h"
#include "view/windows/application.h"
#include "view/windows/frame_autosave_file.h"

namespace kesta {
namespace {

using namespace view;
namespace EventModifierFlags = platform::EventModifierFlags;
using platform::sim::InputDelivery;
using testing_support::endTurn;

constexpr std::uint64_t kControlOption = EventModifierFlags::control | EventModifierFlags::option;
constexpr std::uint64_t kControlOptionCommand = kControlOption | EventModifierFlags::command;
constexpr std::uint16_t kRightArrow = 124, kLeftArrow = 123, kKeyK = 40, kSpace = 49;

class ShortcutsRecordingTest : public testing_support::SettingsWorld {
  public:
    void SetUp() override {
        platform::VirtualClock::install();
        SettingsWorld::SetUp();
        desktop->setTrusted(true);
        // The working engine in place of the logging one.
        controller->stop();
        endTurn();
        controller = KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        snap = makeSnapEngine(*preferences);
        controller->startController(snap);
        settle();
        notes = desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        platform::sim::SimWindow w;
        w.pid = notes;
        w.bounds = {200, 150, 600, 400};
        w.title = "Memo";
        notesWindow = desktop->addWindow(w);
        desktop->activate(notes);
        Application::shared().setActivationPolicy(platform::ActivationPolicy::accessory);
        live = LiveSettingsWindow::make(context());
        SettingsWindowController::shared().presenter = live;
        settle();
    }
    void TearDown() override {
        SettingsWindowController::shared().presenter.reset();
        live.reset();
        FrameAutosaveFile::uninstall();
        std::vector<std::shared_ptr<AXAppConnection>> connections;
        for (const auto& [pid, c] : snap->connections()) connections.push_back(c);
        SettingsWorld::TearDown();
        for (auto& c : connections) c->joinConnectionThread();
        snap.reset();
        endTurn();
        platform::VirtualClock::uninstall();
    }

    // Lets the connections' threads and the main loop finish what they were given.
    void settle() {
        for (int round = 0; round < 6; ++round) {
            for (const auto& [pid, c] : snap->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            endTurn();
        }
    }
    void glide() {
        settle();
        platform::RunLoop::main().advance(1.5);
        settle();
    }
    void showShortcuts() {
        SettingsWindowController::shared().showSettings(std::nullopt);
        settle();
        ASSERT_NE(live->window(), nullptr);
        clickView("sidebar.row.shortcuts");
    }
    ViewHost& windowHost() { return live->window()->host(); }
    // A click on the view named `id` in the settings window's content.
    void clickView(const std::string& id) {
        ASSERT_NE(live->window(), nullptr);
        clickID(windowHost(), id);
        settle();
    }
    void press(std::uint16_t key, std::uint64_t flags) {
        desktop->holdModifiers(flags);
        desktop->pressKey(key, flags);
        desktop->releaseModifiers(flags);
        settle();
    }
    std::string windowTexts() { return texts(windowHost()); }
    bool windowShows(const std::string& text) { return windowTexts().find("\"" + text + "\"") != std::string::npos; }
    // The list on its own, tall enough for every row and the restore button.
    std::unique_ptr<ViewHost> wholeList() { return host(ShortcutsColumn(context()), {604, 3200}); }
    std::size_t hotKeyDeliveries() const {
        const auto d = desktop->inputDeliveries();
        return std::count_if(d.begin(), d.end(), [](const InputDelivery& i) {
            return i.receiver == InputDelivery::Receiver::hotKey ||
                   i.receiver == InputDelivery::Receiver::otherApplicationHotKey;
        });
    }
    // The stored overrides as JSON text.
    std::string storedShortcuts() const {
        auto data = preferences->defaults().dataValue(PreferenceKey::shortcuts);
        return data ? std::string(data->begin(), data->end()) : "<absent>";
    }
    bool engineLogged(const std::string& text) const {
        for (const auto& line : snap->log())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<KestaSnapEngine> snap;
    std::shared_ptr<LiveSettingsWindow> live;
    pid_t notes = 0;
    platform::WindowID notesWindow = 0;
};

const ShortcutTarget kLeft(WindowAction(WindowAction::leftHalf));
const ShortcutTarget kNextDisplay(WindowAction(WindowAction::nextDisplay));
const ShortcutTarget kTopRight(WindowAction(WindowAction::topRight));

TEST_F(ShortcutsRecordingTest, RecordingEndToEndThroughTheList) {
    showShortcuts();
    clickView("shortcut-row:leftHalf");
    ASSERT_EQ(router->shortcut(), kLeft);
    ASSERT_TRUE(router->isOpen());
    clickView("recorder.record");
    ASSERT_EQ(router->recording(), kLeft);

    desktop->holdModifiers(kControlOption);
    settle();
    EXPECT_TRUE(windowShows("⌃⌥…"));
    desktop->releaseModifiers(kControlOption);
    settle();
    EXPECT_TRUE(windowShows("Type the shortcut"));

    // The keys of Next display reach the recorder, not a hot key, and move nothing.
    const auto before = hotKeyDeliveries();
    const auto notesFrame = desktop->window(notesWindow)->bounds;
    press(kRightArrow, kControlOptionCommand);
    EXPECT_EQ(hotKeyDeliveries(), before);
    EXPECT_EQ(desktop->window(notesWindow)->bounds, notesFrame);
    EXPECT_EQ(router->recording(), std::nullopt);
    EXPECT_TRUE(windowShows("Yours: ⌃⌥⌘→."));

    auto list = wholeList();
    const std::string shown = texts(*list);
    EXPECT_NE(shown.find("\"2 changed from the recommended set\""), std::string::npos);
    ASSERT_NE(list->find("shortcut-row:nextDisplay"), nullptr);
    EXPECT_NE(list->accessibilityDump().find("\"Left half, Control-Option-Command →\""), std::string::npos);
    EXPECT_NE(list->accessibilityDump().find("\"Next display, no shortcut\""), std::string::npos);

    EXPECT_EQ(storedShortcuts(), R"({"leftHalf":{"key":124,"modifiers":11},"nextDisplay":null})");
    EXPECT_TRUE(engineLogged("preferences: shortcuts"));

    // With Notes in front the new keys put its window on the left half.
    desktop->activate(notes);
    settle();
    press(kRightArrow, kControlOptionCommand);
    glide();
    EXPECT_EQ(desktop->window(notesWindow)->bounds, (platform::Rect{0, 80, 640, 720}));

    clickID(*list, "shortcuts.restore");
    settle();
    list->update();
    EXPECT_TRUE(preferences->shortcutOverrides().empty());
    EXPECT_EQ(preferences->defaults().object(PreferenceKey::shortcuts), std::nullopt);
    EXPECT_EQ(list->find("shortcuts.restore"), nullptr);
    EXPECT_NE(list->accessibilityDump().find("\"Left half, Control-Option ←\""), std::string::npos);
    EXPECT_NE(list->accessibilityDump().find("\"Next display, Control-Option-Command →\""), std::string::npos);
}

TEST_F(ShortcutsRecordingTest, KeysAnotherAppHoldsAreSavedAndMarkedUntilTheyAreFree) {
    const KeyModifiers hyper = KeyModifiers::control | KeyModifiers::option | KeyModifiers::command;
    showShortcuts();
    clickView("shortcut-row:topRight");
    ASSERT_EQ(router->shortcut(), kTopRight);
    clickView("recorder.record");
    press(kKeyK, kControlOptionCommand);
    EXPECT_EQ(preferences->effectiveShortcut(kTopRight), (KeyShortcut{KeyCode::k, hyper}));
    EXPECT_TRUE(windowShows("Yours: ⌃⌥⌘K."));

    // Another app takes the keys while a second recording has ours unregistered.
    const pid_t other = desktop->launch({.bundleIdentifier = "com.example.Launcher", .localizedName = "Launcher"});
    Application::shared().activate();
    clickView("recorder.record");
    desktop->holdHotKey(kKeyK, KestaHotKeyCenter::hotKeyModifiers(hyper), other);
    clickView("recorder.record");
    EXPECT_EQ(router->recording(), std::nullopt);
    EXPECT_EQ(controller->state->engine.shortcutsTaken, std::vector<ShortcutTarget>{kTopRight});
    EXPECT_TRUE(windowShows("Another app is using ⌃⌥⌘K, so it does that app’s action."));
    auto list = wholeList();
    const Element* taken = list->find("shortcut-row:topRight");
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(texts(*list).find("\"Another app is using these keys\""), std::string::npos);

    // Once the other app lets go and the engine registers again, both marks go.
    desktop->releaseHotKeysOf(other);
    snap->preferencesChanged(KestaPreferenceChange::shortcuts, *preferences);
    settle();
    list->update();
    EXPECT_TRUE(controller->state->engine.shortcutsTaken.empty());
    EXPECT_EQ(texts(*list).find("\"Another app is using these keys\""), std::string::npos);
    EXPECT_TRUE(windowShows("Yours: ⌃⌥⌘K."));
}

TEST_F(ShortcutsRecordingTest, TheChosenGridIsTheOneTheSizePickerOpensWith) {
    showShortcuts();
    router->setShortcut(ShortcutTarget::sizePicker());
    settle();
    clickView("segment.2");
    EXPECT_EQ(preferences->defaults().stringValue(PreferenceKey::pickerGrid), "8x6");
    EXPECT_TRUE(engineLogged("preferences: sizePicker"));
    EXPECT_TRUE(windowShows("8 × 6"));

    desktop->activate(notes);
    settle();
    press(kSpace, kControlOption);
    auto& picker = dynamic_cast<KestaSizePicker&>(snap->picker());
    ASSERT_TRUE(picker.session.has_value());
    EXPECT_EQ(picker.session->chosen, (PickerGrid{8, 6}));
}

}  // namespace
}  // namespace kesta
