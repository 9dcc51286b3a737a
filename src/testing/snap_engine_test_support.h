#pragma once
// The world of the tests of the assembled engine: a simulated desktop with one or two
// screens, the preferences on a temporary store, and an engine that the app's assembly
// started, active. It stands above the app for that reason. Time is the virtual clock;
// settle() lets the connections' threads and the main loop finish what they were given,
// glide() lets the windows glide to their targets.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "desktop/hot_key_center.h"
#include "engine/snap_engine.h"
#include "geometry/snap_geometry.h"
#include "gestures/controllers/drag_snapper.h"
#include "gestures/controllers/move_from_anywhere.h"
#include "gestures/controllers/size_picker.h"
#include "layouts/keepers/todo_keeper.h"
#include "platform/defaults.h"
#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace kesta::testing_support {

using platform::Rect;

// Control and option, the modifiers of the built-in shortcuts, as event flags.
inline constexpr std::uint64_t kControlOption =
    platform::EventModifierFlags::control | platform::EventModifierFlags::option;

class SnapEngineTest : public testing::Test {
  public:
    // The main screen: 1440 × 900 with a 25-point menu bar.
    static constexpr Rect kMainFrame{0, 0, 1440, 900};
    static constexpr Rect kMainVisible{0, 0, 1440, 875};
    // A second screen to the right, with a Dock at its bottom.
    static constexpr Rect kSideFrame{1440, 0, 1920, 1080};
    static constexpr Rect kSideVisible{1440, 60, 1920, 1020};

    void SetUp() override { makeWorld(); }
    void TearDown() override { endWorld(); }

    // A fresh desktop with the main screen and fresh preferences (a table of cases makes
    // one world per case).
    void makeWorld() {
        desktop = platform::sim::SimDesktop::reset();
        platform::Defaults::setStoreFolder(store.path);
        preferences = std::make_unique<KestaPreferences>(*platform::Defaults::domain(
            "app.quennorbask.kesta.enginetests" + std::to_string(worlds++)));
        mainDisplay = desktop->addScreen({.name = "Built-in Display",
                                          .frame = kMainFrame,
                                          .visibleFrame = kMainVisible,
                                          .builtIn = true,
                                          .maximumFramesPerSecond = 60});
    }

    // Stops the engine and joins every connection thread it made.
    void endWorld() {
        if (engine) {
            collectConnections();
            engine->stop();
            engine.reset();
        }
        for (auto& c : seen) c->joinConnectionThread();
        seen.clear();
        platform::RunLoop::main().runUntilIdle();
        platform::Defaults::setStoreFolder(std::nullopt);
    }

    void addSideScreen() {
        desktop->addScreen({.name = "Studio Display",
                            .frame = kSideFrame,
                            .visibleFrame = kSideVisible,
                            .maximumFramesPerSecond = 60});
    }

    // A started engine, active unless asked otherwise.
    void startEngine(bool active = true) {
        engine = makeSnapEngine(*preferences);
        engine->startEngine(currentDisplays(), *preferences);
        if (active) engine->setActive(true, std::nullopt);
        settle();
    }

    // An application in front with one standard window at `bounds` (top-left coordinates).
    struct Launched {
        pid_t pid = 0;
        platform::WindowID window = 0;
    };
    Launched launchApp(std::string name, Rect bounds,
                       const std::function<void(platform::sim::SimWindow&)>& change = {}) {
        platform::sim::SimApp app;
        app.bundleIdentifier = "com.example." + name;
        app.localizedName = name;
        const pid_t pid = desktop->launch(app);
        desktop->activate(pid);
        return {pid, addWindow(pid, bounds, change)};
    }
    platform::WindowID addWindow(
        pid_t pid, Rect bounds, const std::function<void(platform::sim::SimWindow&)>& change = {}) {
        platform::sim::SimWindow w;
        w.pid = pid;
        w.bounds = bounds;
        w.title = "Untitled";
        if (change) change(w);
        const platform::WindowID n = desktop->addWindow(w);
        desktop->raiseWindow(n);
        return n;
    }

    // Lets every connection thread and the main loop finish what they were given, until
    // the chain of hand-offs between them has ended.
    void settle() {
        for (int round = 0; round < 8; ++round) {
            collectConnections();
            for (auto& c : seen)
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            // Input passes the move-from-anywhere tap on its thread first.
            if (engine) {
                std::shared_ptr<platform::RunLoop> tapLoop;
                {
                    auto& tap = anywhere().tap();
                    std::lock_guard<platform::Lock> g(tap.lock);
                    tapLoop = tap.runLoop;
                }
                if (tapLoop) tapLoop->waitUntilIdle();
            }
            platform::RunLoop::main().runUntilIdle();
        }
    }
    // Moves the virtual clock past every glide and lets the final writes come back.
    void glide(double seconds = 1.5) {
        settle();
        platform::RunLoop::main().advance(seconds);
        settle();
    }

    void press(WindowAction action) {
        auto keys = preferences->actionShortcut(action);
        ASSERT_TRUE(keys) << action;
        desktop->pressKey(static_cast<std::uint16_t>(keys->key.rawValue),
                          eventFlags(keys->modifiers));
        settle();
    }
    static std::uint64_t eventFlags(KeyModifiers m) { return KestaHotKeyCenter::eventFlags(m); }

    // The engine's parts as start-up made them.
    KestaDragSnapper& drags() { return dynamic_cast<KestaDragSnapper&>(engine->drags()); }
    KestaAnywhere& anywhere() { return dynamic_cast<KestaAnywhere&>(engine->anywhere()); }
    KestaSizePicker& picker() { return dynamic_cast<KestaSizePicker&>(engine->picker()); }
    KestaTodo& todoKeeper() { return dynamic_cast<KestaTodo&>(engine->todoKeeper()); }

    Rect boundsOf(platform::WindowID n) const { return desktop->window(n)->bounds; }
    double mainHeight() const { return kMainFrame.maxY(); }
    // A rectangle of screen coordinates (bottom-left) as Accessibility sees it.
    Rect topLeft(const Rect& r) const { return SnapGeometry::flipped(r, mainHeight()); }

    // The log without its time stamps, oldest first.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : engine->log()) {
            const auto blank = line.find(' ');
            texts.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return texts;
    }
    bool logged(const std::string& text) const {
        const auto texts = logTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The lines logged since `mark` (a count of lines), without time stamps.
    std::vector<std::string> logSince(std::size_t mark) const {
        const auto texts = logTexts();
        return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(mark, texts.size())),
                texts.end()};
    }

    void collectConnections() {
        if (!engine) return;
        for (const auto& [pid, c] : engine->connections())
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }

    // A fresh folder for the preference store, removed at the end.
    struct Store {
        Store() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "kesta-engine-XXXXXX").string();
            if (::mkdtemp(pattern.data())) path = pattern;
        }
        ~Store() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
        std::filesystem::path path;
    };
    Store store;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaSnapEngine> engine;
    platform::DisplayID mainDisplay = 0;
    int worlds = 0;
    // The front application of tests that need only one.
    Launched notes;
    // Every connection the engine made, joined at the end.
    std::vector<std::shared_ptr<AXAppConnection>> seen;
};

}  // namespace kesta::testing_support
