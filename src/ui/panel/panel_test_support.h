#pragma once
// The menu-bar panel's tests: a desktop with one 1440 × 900 screen, the real
// controller and preferences on a temporary domain, an engine that records what
// it is asked, and the menu-bar controller installed with recording services.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kesta_controller.h"
#include "app/mac_tiling_test_support.h"
#include "app_model/layout_capture.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/test_support.h"
#include "ui/panel/menu_bar_controller.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace ui::testing_support {

class RecordingEngine final : public kesta::KestaWindowEngine {
  public:
    const Callback& onReportChange() const override { return onReport_; }
    void setOnReportChange(Callback c) override { onReport_ = std::move(c); }
    kesta::KestaEngineReport report() const override { return {}; }
    void startEngine(const std::vector<kesta::KestaDisplay>&, kesta::KestaPreferences&) override {}
    void stop() override {}
    void setActive(bool, std::optional<kesta::KestaPause>) override {}
    void preferencesChanged(kesta::KestaPreferenceChange change, kesta::KestaPreferences&) override {
        changes.push_back(change);
    }
    void displaysChanged(const std::vector<kesta::KestaDisplay>&) override {}
    void perform(kesta::WindowAction action) override { performed.push_back(action); }
    void todo(kesta::TodoCommand) override {}
    void openSizePicker() override { ++pickerOpens; }
    void captureLayout(std::optional<std::string>, CaptureCompletion completion) override {
        pendingCapture = std::move(completion);
        if (answersAtOnce) answerCapture();
    }
    void answerCapture() {
        if (auto c = std::move(pendingCapture)) c(capture);
    }
    void restore(const kesta::SavedLayout& layout, std::optional<std::string>, std::string reason) override {
        restores.push_back(layout.id + " " + reason);
    }
    void setShortcutsSuspended(bool) override {}
    void remakeEventTap() override {}
    const ShortcutFilter& shortcutFilter() const override { return filter_; }
    void setShortcutFilter(ShortcutFilter f) override { filter_ = std::move(f); }
    const Callback& onToggleTodo() const override { return onTodo_; }
    void setOnToggleTodo(Callback c) override { onTodo_ = std::move(c); }

    std::vector<kesta::WindowAction> performed;
    std::vector<kesta::KestaPreferenceChange> changes;
    std::vector<std::string> restores;
    int pickerOpens = 0;
    std::optional<kesta::LayoutCapture> capture;
    bool answersAtOnce = true;
    CaptureCompletion pendingCapture;

  private:
    Callback onReport_, onTodo_;
    ShortcutFilter filter_;
};

class PanelFixture : public testing::Test {
  protected:
    void SetUp() override {
        desktop = platform::sim::SimDesktop::reset();
        view::Application::reset();
        kesta::MenuBarController::resetShared();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 876},
                            .builtIn = true,
                            .uuid = "11111111-1111-1111-1111-111111111111"});
        desktop->setTrusted(true);
        platform::Defaults::setStoreFolder(folder.path());
        preferences = std::make_unique<kesta::KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.paneltests"));
        tiling = std::make_unique<kesta::KestaMacTiling>(kesta::KestaMacTiling::Options{
            .store = tilingStore,
            .appDefaults = *platform::Defaults::domain("app.quennorbask.kesta.paneltests"),
            .isLiveCopy = [](pid_t) { return false; }});
        controller = kesta::KestaController::make({.preferences = preferences.get(), .macTiling = tiling.get()});
        engine = std::make_shared<RecordingEngine>();
    }
    void TearDown() override {
        kesta::MenuBarController::resetShared();
        run();
        if (controller) controller->stop();
        controller.reset();
        view::Application::reset();
        run();
        platform::Defaults::setStoreFolder(std::nullopt);
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    void advance(double seconds) { platform::RunLoop::main().advance(seconds); }

    // Starts the controller (with `realEngine` when given) and installs the menu bar.
    void start(std::shared_ptr<kesta::KestaWindowEngine> realEngine = nullptr) {
        controller->startController(realEngine ? realEngine : engine);
        run();
        menuBar().install(*controller, {.showSettings = [this] { ++settingsShown; },
                                        .terminate = [this] { ++terminations; },
                                        .openAccessibility =
                                            [this] {
                                                accessibilityOpenedWhilePanelOpen = menuBar().isPanelOpen();
                                                ++accessibilityOpens;
                                            }});
        run();
    }
    kesta::MenuBarController& menuBar() { return kesta::MenuBarController::shared(); }
    pid_t launchApp(const std::string& bundleID, const std::string& name) {
        const pid_t pid = desktop->launch({.bundleIdentifier = bundleID, .localizedName = name});
        desktop->activate(pid);
        run();
        return pid;
    }

    // The status item's button, in bottom-left global coordinates.
    platform::Point iconPoint() {
        auto f = menuBar().statusButton()->buttonWindowFrame();
        EXPECT_TRUE(f);
        return f ? platform::Point{f->midX(), f->midY()} : platform::Point{};
    }
    void clickAt(platform::Point p) {
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        run();
    }
    // Clicks the item and lets the panel fade in (clicks pass through it while clear).
    void clickIcon() {
        clickAt(iconPoint());
        advance(0.2);
    }
    // The centre of the panel's element with view id `id`, global bottom-left.
    platform::Point panelPoint(std::string_view id) {
        view::Window* w = menuBar().panelWindow();
        EXPECT_TRUE(w) << "no panel";
        if (!w) return {};
        const view::Element* e = w->host().find(id);
        EXPECT_TRUE(e) << "no " << id;
        if (!e) return {};
        return {w->frame().minX() + e->frame.midX(), w->frame().maxY() - e->frame.midY()};
    }
    void clickPanel(std::string_view id) { clickAt(panelPoint(id)); }
    void hoverPanel(std::string_view id) {
        desktop->mouseMove(panelPoint(id));
        run();
    }
    std::string panelDump() {
        view::Window* w = menuBar().panelWindow();
        return w ? w->host().accessibilityDump() : std::string();
    }

    platform::testing_support::TemporaryFolder folder;
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<kesta::KestaPreferences> preferences;
    std::shared_ptr<kesta::testing_support::MemoryTilingStore> tilingStore =
        std::make_shared<kesta::testing_support::MemoryTilingStore>();
    std::unique_ptr<kesta::KestaMacTiling> tiling;
    std::shared_ptr<kesta::KestaController> controller;
    std::shared_ptr<RecordingEngine> engine;
    int settingsShown = 0;
    int terminations = 0;
    int accessibilityOpens = 0;
    bool accessibilityOpenedWhilePanelOpen = false;
};

}  // namespace ui::testing_support
