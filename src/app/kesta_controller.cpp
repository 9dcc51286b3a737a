#include "app/kesta_controller.h"

#include <algorithm>
#include <set>

#include "app_model/layout_capture.h"
#include "app_model/stub_engine.h"
#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kesta {

// State

std::string KestaState::statusLine() const {
    if (!isEnabled) return "Off for now";
    if (!hasAccessibility) return "Needs Accessibility";
    if (isLocked) return "Paused while the screen is locked";
    const std::size_t taken = engine.shortcutsTaken.size();
    if (taken == 1) return "1 shortcut is another app\u2019s";
    if (taken > 1) return std::to_string(taken) + " shortcuts are another app\u2019s";
    if (todoOn && snapAreasOn) return "Shortcuts, snap areas and Todo on";
    if (todoOn) return "Shortcuts and Todo on";
    if (snapAreasOn) return "Shortcuts and snap areas on";
    return "Shortcuts on";
}

std::ostream& operator<<(std::ostream& os, const KestaFrontApp& app) {
    return os << "KestaFrontApp(" << app.bundleID << ", " << app.name << ", " << app.pid << ")";
}

std::ostream& operator<<(std::ostream& os, const KestaState& s) {
    os << "KestaState(enabled " << s.isEnabled << ", access " << s.hasAccessibility
       << ", stage manager " << s.stageManagerOn << ", locked " << s.isLocked << ", displays [";
    for (const auto& d : s.displays) os << d << " ";
    os << "], front ";
    if (s.frontApp)
        os << *s.frontApp;
    else
        os << "none";
    return os << ", ignored " << s.frontAppIgnored << ", snap areas " << s.snapAreasOn << ", "
              << s.engine << ", tiling on " << s.macTilingOn << ", held " << s.macTilingHeld
              << ", todo " << s.todoOn << ")";
}

// Life cycle

KestaController& KestaController::shared() {
    // Made once and kept for the life of the process.
    static auto* controller = new std::shared_ptr<KestaController>(make(Options{}));
    return **controller;
}

std::shared_ptr<KestaController> KestaController::make(Options options) {
    return std::shared_ptr<KestaController>(new KestaController(std::move(options)));
}

KestaController::KestaController(Options options)
    : preferences_(options.preferences ? options.preferences : &KestaPreferences::shared()),
      macTiling_(options.macTiling ? options.macTiling : &KestaMacTiling::shared()),
      engine_(std::make_shared<KestaStubEngine>()),
      system_(options.system ? std::move(options.system) : KestaSystemWatch::make()) {}

KestaController::~KestaController() {
    system_->onChange = nullptr;
    for (auto& [center, token] : observers_) center->removeObserver(token);
}

void KestaController::observe(
    platform::NotificationCenter& center, std::string_view name,
    std::function<void(KestaController&, const platform::Notification&)> handler) {
    std::weak_ptr<KestaController> weak = weak_from_this();
    auto token =
        center.addObserver(name, std::nullopt, platform::mainQueue(),
                           [weak, handler = std::move(handler)](const platform::Notification& n) {
                               if (auto self = weak.lock()) handler(*self, n);
                           });
    if (token.isValid()) observers_.emplace_back(&center, token);
}

void KestaController::startController(std::shared_ptr<KestaWindowEngine> engine) {
    platform::assertMainThread();
    if (started_ || !engine) return;
    started_ = true;
    std::weak_ptr<KestaController> weak = weak_from_this();
    engine->setOnReportChange([weak] {
        if (auto self = weak.lock()) self->refreshState();
    });
    engine->setOnToggleTodo([weak] {
        if (auto self = weak.lock()) self->toggleTodo();
    });
    engine_ = std::move(engine);
    displays_ = currentDisplays();
    updateFrontApp(platform::Workspace::frontmostApplication());
    system_->onChange = [weak] {
        if (auto self = weak.lock()) self->refreshState();
    };
    system_->startSystemWatch();

    auto& workspace = platform::WorkspaceNotificationCenter::shared();
    observe(workspace, platform::NSWorkspaceDidActivateApplicationNotification,
            [](KestaController& self, const platform::Notification& n) {
                std::optional<platform::RunningApplication> app;
                if (auto carried = platform::WorkspaceApplication::from(n))
                    app = platform::Workspace::runningApplication(carried->processIdentifier);
                self.updateFrontApp(app);
                self.refreshState();
            });
    observe(workspace, platform::NSWorkspaceDidTerminateApplicationNotification,
            [](KestaController& self, const platform::Notification& n) {
                auto gone = platform::WorkspaceApplication::from(n);
                if (!gone || !self.frontApp_ || self.frontApp_->pid != gone->processIdentifier)
                    return;
                self.frontApp_.reset();
                self.refreshState();
            });
    observe(platform::NotificationCenter::defaultCenter(),
            platform::kScreenParametersDidChangeNotification,
            [](KestaController& self, const platform::Notification&) {
                self.screenParametersChanged();
            });

    engine_->startEngine(displays_, *preferences_);
    refreshMacTiling();
    refreshState();
}

void KestaController::stop() {
    platform::assertMainThread();
    macTiling_->giveBack(true);
    if (!started_) return;
    started_ = false;
    system_->stop();
    for (auto& [center, token] : observers_) center->removeObserver(token);
    observers_.clear();
    engine_->stop();
}

// State

void KestaController::refreshState() {
    platform::assertMainThread();
    const KestaPreferences& p = *preferences_;
    KestaState next;
    next.isEnabled = p.isEnabled();
    next.hasAccessibility = system_->hasAccessibility();
    next.stageManagerOn = system_->stageManagerOn();
    next.isLocked =
        system_->screenLocked() || system_->screensAsleep() || system_->sessionInactive();
    next.displays = displays_;
    next.frontApp = frontApp_;
    next.frontAppIgnored = frontApp_ && std::ranges::find(p.ignoredApps(), frontApp_->bundleID) !=
                                            p.ignoredApps().end();
    next.snapAreasOn = p.snapAreasOn();
    next.engine = engine_->report();
    next.macTilingOn = macTilingOn_;
    next.macTilingHeld = macTilingHeld_;
    next.todoOn = p.activeTodoStrip().has_value();
    state.setIfChanged(next);

    if (!started_) return;
    std::optional<KestaPause> pause;
    if (!next.isEnabled)
        pause = KestaPause::off;
    else if (!next.hasAccessibility)
        pause = KestaPause::noAccessibility;
    else if (next.isLocked)
        pause = KestaPause::locked;
    if (!toldPause_ || *toldPause_ != pause) {
        toldPause_ = pause;
        engine_->setActive(!pause, pause);
    }
    if (onAccessibility) onAccessibility(next.hasAccessibility);
}

void KestaController::refreshMacTiling() {
    const KestaPreferences& p = *preferences_;
    const bool wanted = p.macTilingHandover() && p.snapAreasOn() && p.isEnabled();
    macTiling_->hold(wanted);
    macTilingOn_ = macTiling_->isOn();
    macTilingHeld_ = macTiling_->saved().has_value();
}

void KestaController::recheck() {
    system_->recheck();
    macTilingOn_ = macTiling_->isOn();
    macTilingHeld_ = macTiling_->saved().has_value();
    refreshState();
}

void KestaController::toggleTodo() {
    preferences_->setTodoOn(!preferences_->todoOn());
    refreshState();
    engine_->preferencesChanged(KestaPreferenceChange::todo, *preferences_);
}

void KestaController::updateFrontApp(const std::optional<platform::RunningApplication>& app) {
    if (!app || app->processIdentifier == platform::Workspace::currentProcessIdentifier() ||
        app->activationPolicy != platform::ActivationPolicy::regular || !app->bundleIdentifier)
        return;
    frontApp_ =
        KestaFrontApp{*app->bundleIdentifier, app->localizedName.value_or(*app->bundleIdentifier),
                      app->processIdentifier};
}

// Displays

void KestaController::screenParametersChanged() {
    if (displaysSettle_) displaysSettle_->cancel();
    std::weak_ptr<KestaController> weak = weak_from_this();
    displaysSettle_ = platform::WorkItem::make([weak] {
        if (auto self = weak.lock()) self->displaysSettled();
    });
    platform::mainQueue().asyncAfter(displaysSettleDelay, displaysSettle_);
}

void KestaController::displaysSettled() {
    displaysSettle_.reset();
    std::vector<KestaDisplay> now = currentDisplays();
    if (now == displays_) return;
    std::set<std::string> connected;
    for (const auto& d : now) connected.insert(d.uuid);
    for (const auto& d : displays_) connected.erase(d.uuid);
    displays_ = now;
    refreshState();
    engine_->displaysChanged(now);

    std::weak_ptr<KestaController> weak = weak_from_this();
    for (const std::string& uuid : connected) {  // in ascending order
        auto layout = preferences_->layoutRestoredOnConnect(uuid);
        if (!layout) continue;
        if (auto it = pendingConnects_.find(uuid); it != pendingConnects_.end())
            it->second->cancel();
        auto item = platform::WorkItem::make([weak, uuid, layout = *layout] {
            if (auto self = weak.lock()) self->restoreOnConnect(uuid, layout);
        });
        pendingConnects_[uuid] = item;
        platform::mainQueue().asyncAfter(connectRestoreDelay, item);
    }
}

void KestaController::restoreOnConnect(const std::string& uuid, const SavedLayout& layout) {
    pendingConnects_.erase(uuid);
    if (!mayAct()) return;
    auto current = preferences_->layoutRestoredOnConnect(uuid);
    if (!current || current->id != layout.id) return;
    engine_->restore(*current, uuid, "display connected");
}

std::vector<std::string> KestaController::pendingConnectRestores() const {
    std::vector<std::string> uuids;
    for (const auto& [uuid, item] : pendingConnects_) uuids.push_back(uuid);
    return uuids;
}

// Layouts

bool KestaController::mayAct() const {
    const KestaState& s = state.get();
    return s.isEnabled && s.hasAccessibility && !s.isLocked;
}

namespace {

// Each app once, in the order its first window was captured.
std::vector<std::string> layoutAppNames(const std::vector<LayoutWindow>& windows) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& w : windows)
        if (seen.insert(w.bundleID).second) names.push_back(w.appName);
    return names;
}

}  // namespace

void KestaController::saveLayout(std::optional<std::string> name,
                                 std::optional<std::string> displayUUID,
                                 SaveCompletion completion) {
    if (!mayAct()) {
        if (completion) completion(std::nullopt);
        return;
    }
    std::weak_ptr<KestaController> weak = weak_from_this();
    engine_->captureLayout(std::move(displayUUID), [weak, name = std::move(name),
                                                    completion = std::move(completion)](
                                                       std::optional<LayoutCapture> capture) {
        auto self = weak.lock();
        if (!self || !capture || capture->windows.empty()) {
            if (completion) completion(std::nullopt);
            return;
        }
        SavedLayout layout;
        layout.id = platform::randomUUID();
        std::string trimmed = name ? platform::text::trimmed(*name) : std::string();
        layout.name = trimmed.empty() ? SavedLayout::suggestedName(layoutAppNames(capture->windows))
                                      : std::move(trimmed);
        layout.display = capture->display;
        layout.windows = capture->windows;
        layout.restoresOnConnect = false;
        layout.savedAt = platform::wallTime();
        self->preferences_->addLayout(layout);
        self->refreshState();
        self->engine_->preferencesChanged(KestaPreferenceChange::layouts, *self->preferences_);
        if (completion) completion(layout);
    });
}

void KestaController::recaptureLayout(const std::string& id, std::function<void(bool)> completion) {
    auto done = [&completion](bool ok) {
        if (completion) completion(ok);
    };
    if (!mayAct()) return done(false);
    auto layout = preferences_->savedLayout(id);
    if (!layout) return done(false);
    std::optional<std::string> display;
    if (std::ranges::any_of(displays_,
                            [&](const KestaDisplay& d) { return d.uuid == layout->display.id; }))
        display = layout->display.id;
    std::weak_ptr<KestaController> weak = weak_from_this();
    engine_->captureLayout(display, [weak, id, completion = std::move(completion)](
                                        std::optional<LayoutCapture> capture) {
        auto self = weak.lock();
        if (!self || !capture || capture->windows.empty()) {
            if (completion) completion(false);
            return;
        }
        self->preferences_->setLayoutCapture(id, *capture);
        self->refreshState();
        self->engine_->preferencesChanged(KestaPreferenceChange::layouts, *self->preferences_);
        if (completion) completion(true);
    });
}

void KestaController::renameLayout(const std::string& id, const std::string& name) {
    std::string trimmed = platform::text::trimmed(name);
    if (trimmed.empty()) return;
    preferences_->setLayoutName(id, std::move(trimmed));
    refreshState();
    engine_->preferencesChanged(KestaPreferenceChange::layouts, *preferences_);
}

}  // namespace kesta
