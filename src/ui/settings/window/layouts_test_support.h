#pragma once
// A settings world whose engine holds each capture until the test completes it, with
// Accessibility allowed, and makers of saved layouts and captures.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/settings/window/settings_test_support.h"

namespace kesta::testing_support {

class CapturingEngine : public KestaStubEngine {
  public:
    void captureLayout(std::optional<std::string> displayUUID,
                       CaptureCompletion completion) override {
        asked.push_back(std::move(displayUUID));
        pending.push_back(std::move(completion));
    }
    // Hands the oldest capture its result.
    void complete(std::optional<LayoutCapture> capture) {
        ASSERT_FALSE(pending.empty()) << "no capture asked";
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(capture));
    }
    void preferencesChanged(KestaPreferenceChange change, KestaPreferences& preferences) override {
        changes.push_back(change);
        KestaStubEngine::preferencesChanged(change, preferences);
    }
    bool restored(const std::string& name) const {
        for (const auto& line : log())
            if (line.ends_with("restore " + name + " (asked)")) return true;
        return false;
    }

    std::vector<std::optional<std::string>> asked;
    std::deque<CaptureCompletion> pending;
    std::vector<KestaPreferenceChange> changes;  // every group the engine was told of
};

class LayoutsWorld : public SettingsWorld {
  public:
    void SetUp() override {
        SettingsWorld::SetUp();
        // The world's controller runs the stand-by engine; this one answers captures on cue.
        controller->stop();
        endTurn();
        tiling = std::make_unique<KestaMacTiling>(KestaMacTiling::Options{
            .store = tilingStore,
            .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta"),
            .isLiveCopy = [](pid_t) { return false; }});
        controller =
            KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        capturing = std::make_shared<CapturingEngine>();
        engine = capturing;
        controller->startController(capturing);
        desktop->setTrusted(true);
        controller->recheck();
        endTurn();
    }

    std::string displayUUID(size_t index = 0) const {
        return controller->state->displays.at(index).uuid;
    }

    static LayoutWindow window(std::string bundleID, std::string app,
                               std::optional<std::string> title, platform::Rect frame) {
        return {.bundleID = std::move(bundleID),
                .appName = std::move(app),
                .title = std::move(title),
                .frame = frame};
    }
    // A layout of the built-in display with one editor window.
    SavedLayout layout(std::string id, std::string name,
                       std::optional<std::string> display = std::nullopt) {
        SavedLayout l;
        l.id = std::move(id);
        l.name = std::move(name);
        l.display = {.id = display.value_or(displayUUID()),
                     .name = "Built-in Display",
                     .frame = {0, 0, 1280, 800},
                     .area = {0, 0, 1280, 720}};
        l.windows = {window("com.example.editor", "Editor", "notes.txt", {0, 0, 640, 720})};
        l.savedAt = platform::wallTime();
        return l;
    }
    LayoutCapture capture(size_t windows = 1) {
        LayoutCapture c{.display = {.id = displayUUID(),
                                    .name = "Built-in Display",
                                    .frame = {0, 0, 1280, 800},
                                    .area = {0, 0, 1280, 720}}};
        for (size_t i = 0; i < windows; ++i)
            c.windows.push_back(window("com.example.editor", "Editor", "file " + std::to_string(i),
                                       {0, 0, 640, 720}));
        return c;
    }
    static bool enabled(const view::ViewHost& h, std::string_view id) {
        const view::Element* e = h.find(id);
        EXPECT_NE(e, nullptr) << id;
        return e && e->environment.isEnabled;
    }
    static bool shows(const view::ViewHost& h, std::string_view text) {
        return texts(h).find(text) != std::string::npos;
    }

    std::shared_ptr<CapturingEngine> capturing;
};

}  // namespace kesta::testing_support
