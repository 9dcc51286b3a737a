// The snap engine's life cycle, its reactions to settings and displays, the report, the
// event log and the dispatch of every request.
#include "engine/snap_engine.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app_model/displays.h"
#include "platform/accessibility.h"
#include "platform/dispatch.h"
#include "platform/hot_keys.h"
#include "platform/thread.h"

namespace kesta {

namespace {

constexpr std::array<KestaSnapEngine::Source, 7> kSources{
    KestaSnapEngine::Source::shortcut, KestaSnapEngine::Source::panel,
    KestaSnapEngine::Source::drag,     KestaSnapEngine::Source::test,
    KestaSnapEngine::Source::todo,     KestaSnapEngine::Source::picker,
    KestaSnapEngine::Source::layout,
};

std::string boolText(bool b) {
    return b ? "true" : "false";
}

// The name an application is logged by: its localised name, else `fallback`.
std::string appName(const platform::RunningApplication& app, std::string_view fallback) {
    if (app.localizedName) return *app.localizedName;
    return std::string(fallback);
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The stand-ins for parts start-up leaves out: they do nothing.
struct NoDrags final : DragSnapping {
    void attach(std::weak_ptr<KestaSnapEngine>) override {}
    void startDragMonitors() override {}
    void stop() override {}
    bool isWatching() const override { return false; }
    void dropSimulatedDrag() override {}
};
struct NoAnywhere final : AnywhereMoving {
    void attach(std::weak_ptr<KestaSnapEngine>) override {}
    void configure(bool, KeyModifiers, bool, const std::vector<std::string>&) override {}
    void stopTap() override {}
    bool tapIsListening() override { return false; }
    void cancelGesture() override {}
};
struct NoPicker final : SizePicking {
    void attach(std::weak_ptr<KestaSnapEngine>) override {}
    bool isOpen() const override { return false; }
    void begin(PickerTarget, std::vector<SnapScreen>, int) override {}
    void cancel() override {}
};
struct NoTodo final : TodoKeeping {
    void attach(std::weak_ptr<KestaSnapEngine>) override {}
    void todoCommand() override {}
    std::optional<int> stripScreen(std::span<const platform::Rect>, double) override {
        return std::nullopt;
    }
};
struct NoLayouts final : LayoutKeeping {
    void attach(std::weak_ptr<KestaSnapEngine>) override {}
    void captureScreenLayout(std::optional<std::string>, CaptureCompletion completion) override {
        if (completion) completion(std::nullopt);
    }
    void restoreSavedLayout(const SavedLayout&, std::optional<std::string>, std::string) override {}
};

template <class Part, class StandIn>
std::shared_ptr<Part> orNothing(std::shared_ptr<Part> part) {
    if (part) return part;
    return std::make_shared<StandIn>();
}

}  // namespace

// Source

const std::array<KestaSnapEngine::Source, 7>& KestaSnapEngine::Source::allCases() {
    return kSources;
}

std::string_view KestaSnapEngine::Source::rawValue() const {
    switch (value_) {
        case shortcut:
            return "shortcut";
        case panel:
            return "panel";
        case drag:
            return "drag";
        case test:
            return "test";
        case todo:
            return "todo";
        case picker:
            return "picker";
        case layout:
            return "layout";
    }
    return "shortcut";
}

std::optional<KestaSnapEngine::Source> KestaSnapEngine::Source::parse(std::string_view raw) {
    for (Source s : kSources)
        if (s.rawValue() == raw) return s;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, KestaSnapEngine::Source source) {
    return os << source.rawValue();
}

std::ostream& operator<<(std::ostream& os, const KestaSnapEngine::MoveRecord& r) {
    os << "MoveRecord(" << r.key << ", "
       << (r.action ? std::string(r.action->rawValue()) : std::string("-")) << " -> "
       << (r.resulting ? std::string(r.resulting->rawValue()) : std::string("-")) << " \""
       << r.title << "\" via " << r.source << " on " << r.app << ", from " << r.from
       << " calculated " << r.calculated << " asked " << r.asked << " screen " << r.screen;
    if (r.got) os << " got " << *r.got;
    if (r.fitted) os << " fitted " << *r.fitted;
    if (r.finishedAfter) os << " after " << *r.finishedAfter << " s";
    return os << ")";
}

// Creation and life cycle

std::shared_ptr<KestaSnapEngine> KestaSnapEngine::create(KestaPreferences& preferences,
                                                         KestaEngineParts parts) {
    return std::shared_ptr<KestaSnapEngine>(new KestaSnapEngine(preferences, std::move(parts)));
}

KestaSnapEngine::KestaSnapEngine(KestaPreferences& preferences, KestaEngineParts parts)
    : animator_(KestaAnimator::create()),
      hotKeys_(KestaHotKeyCenter::create()),
      drags_(orNothing<DragSnapping, NoDrags>(std::move(parts.drags))),
      todo_(orNothing<TodoKeeping, NoTodo>(std::move(parts.todo))),
      anywhere_(orNothing<AnywhereMoving, NoAnywhere>(std::move(parts.anywhere))),
      picker_(orNothing<SizePicking, NoPicker>(std::move(parts.picker))),
      layouts_(orNothing<LayoutKeeping, NoLayouts>(std::move(parts.layouts))),
      preferences_(&preferences) {}

KestaSnapEngine::~KestaSnapEngine() {
    // The controller stops the engine before letting it go; an engine dropped while
    // running still takes its hot keys, monitors, tap and threads with it.
    stop();
    joinRetiredConnections();
}

void KestaSnapEngine::startEngine(const std::vector<KestaDisplay>& displays,
                                  KestaPreferences& preferences) {
    platform::assertMainThread();
    if (started_) return;
    started_ = true;
    stopped_ = false;
    preferences_ = &preferences;
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    hotKeys_->onPress = [weak](const ShortcutTarget& target) {
        if (auto self = weak.lock()) self->handleShortcut(target);
    };
    animator_->enabled = preferences.animates();
    animator_->onIdle = [weak] {
        if (auto self = weak.lock()) self->stopWatchingClicks();
    };
    drags_->attach(weak);
    todo_->attach(weak);
    anywhere_->attach(weak);
    picker_->attach(weak);
    layouts_->attach(weak);
    workspaceObservers_.push_back(platform::WorkspaceNotificationCenter::shared().addObserver(
        platform::NSWorkspaceDidTerminateApplicationNotification, std::nullopt,
        platform::mainQueue(), [weak](const platform::Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            auto app = platform::WorkspaceApplication::from(notification);
            if (app) self->applicationTerminated(app->processIdentifier);
        }));
    appendLog(fmt::format("start: {} displays, accessibility {}, hot keys wanted", displays.size(),
                          boolText(platform::axIsProcessTrusted())));
    refreshReport();
}

void KestaSnapEngine::stop() {
    platform::assertMainThread();
    if (!started_) return;
    started_ = false;
    stopped_ = true;
    isActive_ = false;
    animator_->cancelAll();
    drags_->stop();
    stopAnywhereTap();
    picker_->cancel();
    hotKeys_->unregisterHotKeys();
    stopWatchingClicks();
    dropConnections();
    for (const auto& token : workspaceObservers_)
        platform::WorkspaceNotificationCenter::shared().removeObserver(token);
    workspaceObservers_.clear();
    appendLog("stop");
}

void KestaSnapEngine::setActive(bool active, std::optional<KestaPause> pause) {
    platform::assertMainThread();
    if (stopped_) return;
    pause_ = pause;
    if (active) {
        if (isActive_) return;
        isActive_ = true;
        appendLog("listening");
        applyShortcuts();
        if (preferences_->snapAreasOn()) drags_->startDragMonitors();
        applyAnywhere();
    } else {
        isActive_ = false;
        appendLog(std::string("paused: ") +
                  (pause ? std::string(pause->rawValue()) : std::string("?")));
        animator_->cancelAll();
        picker_->cancel();
        drags_->stop();
        stopAnywhereTap();
        hotKeys_->unregisterHotKeys();
        dropConnections();
    }
    refreshReport();
}

void KestaSnapEngine::stopAnywhereTap() {
    anywhere_->stopTap();
    anywhere_->cancelGesture();
}

// Settings and displays

void KestaSnapEngine::applyShortcuts() {
    platform::assertMainThread();
    if (!isActive_ || shortcutsSuspended_) {
        hotKeys_->unregisterHotKeys();
        refreshReport();
        return;
    }
    auto shortcuts = preferences_->effectiveShortcuts();
    std::erase_if(shortcuts, [&](const auto& entry) {
        return !preferences_->allowsShortcutTarget(entry.first);
    });
    hotKeys_->registerHotKeys(shortcuts);

    // Only what the system accepted counts as registered; what it refused is named, the
    // combinations another application holds apart from the other refusals.
    std::size_t registered = 0;
    std::vector<std::string> taken;
    std::vector<std::pair<std::string, std::int32_t>> refused;
    for (const auto& [target, status] : hotKeys_->status) {
        if (status == platform::kNoErr) {
            ++registered;
        } else if (status == platform::kEventHotKeyExistsErr) {
            taken.push_back(target.id());
        } else {
            refused.emplace_back(target.id(), status);
        }
    }
    std::sort(taken.begin(), taken.end());
    std::sort(refused.begin(), refused.end());
    std::string line = fmt::format("hot keys: {} registered", registered);
    if (!taken.empty())
        line += ", taken by another app: " + fmt::format("{}", fmt::join(taken, " "));
    if (!refused.empty()) {
        std::vector<std::string> named;
        for (const auto& [id, status] : refused)
            named.push_back(fmt::format("{} ({})", id, status));
        line += ", refused: " + fmt::format("{}", fmt::join(named, " "));
    }
    appendLog(line);
    refreshReport();
}

void KestaSnapEngine::applyAnywhere() {
    platform::assertMainThread();
    const AnywhereSettings settings = preferences_->anywhere();
    anywhere_->configure(settings.isOn, settings.modifiers, isActive_, preferences_->ignoredApps());
    appendLog(fmt::format("anywhere: {}, {}, tap {}", settings.isOn ? "on" : "off",
                          settings.modifiers.symbols(),
                          anywhere_->tapIsListening() ? "in" : "refused"));
    refreshReport();
}

void KestaSnapEngine::applySnapAreas() {
    if (isActive_ && preferences_->snapAreasOn()) {
        drags_->startDragMonitors();
    } else {
        drags_->stop();
    }
}

void KestaSnapEngine::preferencesChanged(KestaPreferenceChange change,
                                         KestaPreferences& preferences) {
    platform::assertMainThread();
    if (stopped_) return;
    preferences_ = &preferences;
    appendLog(std::string("preferences: ") + std::string(preferenceChangeName(change)));
    switch (change) {
        case KestaPreferenceChange::shortcuts:
        case KestaPreferenceChange::layouts:
            applyShortcuts();
            break;
        case KestaPreferenceChange::behaviour:
            animator_->enabled = preferences.animates();
            break;
        case KestaPreferenceChange::snapAreas:
            applySnapAreas();
            break;
        case KestaPreferenceChange::ignoredApps:
        case KestaPreferenceChange::anywhere:
            applyAnywhere();
            break;
        case KestaPreferenceChange::todo:
            applyShortcuts();
            if (preferences.activeTodoStrip()) todo_->todoCommand();
            break;
        case KestaPreferenceChange::sizePicker:
            break;
        case KestaPreferenceChange::all:
            animator_->enabled = preferences.animates();
            applyShortcuts();
            applySnapAreas();
            applyAnywhere();
            break;
    }
    refreshReport();
}

void KestaSnapEngine::displaysChanged(const std::vector<KestaDisplay>& displays) {
    platform::assertMainThread();
    if (stopped_) return;
    std::vector<std::string> names;
    for (const auto& d : displays) names.push_back("\"" + d.name + "\"");
    appendLog(fmt::format("displays: [{}]", fmt::join(names, ", ")));
}

void KestaSnapEngine::setShortcutsSuspended(bool suspended) {
    platform::assertMainThread();
    if (stopped_) return;
    shortcutsSuspended_ = suspended;
    applyShortcuts();
}

void KestaSnapEngine::remakeEventTap() {
    platform::assertMainThread();
    if (stopped_) return;
    appendLog(
        "anywhere: the event tap is made again (Accessibility switched on in this copy, which "
        "won't relaunch)");
    stopAnywhereTap();
    applyAnywhere();
}

// The report and the log

void KestaSnapEngine::appendLog(std::string_view text) {
    platform::assertMainThread();
    log_.add(text);
}

void KestaSnapEngine::setReport(KestaEngineReport report) {
    if (report == report_) return;
    report_ = std::move(report);
    if (onReportChange_) onReportChange_();
}

void KestaSnapEngine::refreshReport() {
    platform::assertMainThread();
    KestaEngineReport r = report_;
    r.shortcutsRegistered = !hotKeys_->refs.empty();
    r.shortcutsTaken.clear();
    for (const auto& [target, status] : hotKeys_->status)
        if (status == platform::kEventHotKeyExistsErr) r.shortcutsTaken.push_back(target);
    std::sort(r.shortcutsTaken.begin(), r.shortcutsTaken.end(),
              [](const ShortcutTarget& a, const ShortcutTarget& b) { return a.id() < b.id(); });
    r.snapAreasWatching = drags_->isWatching();
    r.anywhereListening = anywhere_->tapIsListening();
    setReport(std::move(r));
}

// Dispatch

void KestaSnapEngine::handleShortcut(const ShortcutTarget& target) {
    platform::assertMainThread();
    if (stopped_) return;
    if (shortcutFilter_ && shortcutFilter_(target)) {
        appendLog(target.id() + ": taken by the welcome");
        return;
    }
    switch (target.kind()) {
        case ShortcutTarget::Kind::action:
            picker_->cancel();
            performAction(*target.action(), Source::shortcut);
            break;
        case ShortcutTarget::Kind::todo:
            todo(*target.todoCommand());
            break;
        case ShortcutTarget::Kind::layout: {
            auto layout = preferences_->savedLayout(*target.layoutID());
            if (!layout) {
                appendLog(target.id() + ": no such layout");
                break;
            }
            layouts_->restoreSavedLayout(*layout, std::nullopt, "shortcut");
            break;
        }
        case ShortcutTarget::Kind::sizePicker:
            openSizePicker();
            break;
    }
}

void KestaSnapEngine::perform(WindowAction action) {
    performAction(action, Source::panel);
}

void KestaSnapEngine::performAction(WindowAction action, Source source) {
    platform::assertMainThread();
    if (stopped_) return;
    const std::string a(action.rawValue());
    if (!isActive_) {
        appendLog(a + ": not listening");
        return;
    }
    auto front = platform::Workspace::frontmostApplication();
    if (!front ||
        front->processIdentifier == platform::Workspace::currentApplication().processIdentifier) {
        appendLog(a + ": no app in front");
        return;
    }
    if (front->bundleIdentifier &&
        contains(preferences_->ignoredApps(), *front->bundleIdentifier)) {
        appendLog(a + ": " + appName(*front, *front->bundleIdentifier) + " is ignored");
        return;
    }
    auto connection = connectionFor(*front);
    if (!connection) {
        appendLog(a + ": " + appName(*front, "the front app") + " isn't one this build may move");
        return;
    }
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    connection->readFocusedWindow(
        [weak, action, connection, source](std::optional<WindowSnapshot> snapshot) {
            const std::optional<int> level = windowLevelOf(snapshot);
            platform::mainQueue().async([weak, action, connection, source, snapshot, level] {
                if (auto self = weak.lock())
                    self->moveWindow(action, snapshot, connection, source, std::nullopt, level);
            });
        });
}

void KestaSnapEngine::todo(TodoCommand command) {
    platform::assertMainThread();
    if (stopped_) return;
    if (!isActive_) {
        appendLog(std::string(command.rawValue()) + ": not listening");
        return;
    }
    switch (command) {
        case TodoCommand::reflowTodo:
            todo_->todoCommand();
            break;
        case TodoCommand::toggleTodo:
            if (onToggleTodo_) onToggleTodo_();
            break;
    }
}

void KestaSnapEngine::openSizePicker() {
    platform::assertMainThread();
    if (stopped_) return;
    if (picker_->isOpen()) {
        picker_->cancel();
        return;
    }
    if (!isActive_) {
        appendLog("size picker: not listening");
        return;
    }
    auto front = platform::Workspace::frontmostApplication();
    if (!front ||
        front->processIdentifier == platform::Workspace::currentApplication().processIdentifier) {
        appendLog("size picker: no app in front");
        return;
    }
    if (front->bundleIdentifier &&
        contains(preferences_->ignoredApps(), *front->bundleIdentifier)) {
        appendLog("size picker: " + appName(*front, *front->bundleIdentifier) + " is ignored");
        return;
    }
    auto connection = connectionFor(*front);
    if (!connection) {
        appendLog("size picker: " + appName(*front, "the front app") +
                  " isn't one this build may move");
        return;
    }
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    platform::RunningApplication application = *front;
    connection->readFocusedWindow(
        [weak, connection, application](std::optional<WindowSnapshot> snapshot) {
            platform::mainQueue().async([weak, connection, application, snapshot] {
                if (auto self = weak.lock())
                    self->openPickerOnWindow(snapshot, connection, application);
            });
        });
}

void KestaSnapEngine::captureLayout(std::optional<std::string> displayUUID,
                                    CaptureCompletion completion) {
    if (stopped_) {
        if (completion) completion(std::nullopt);
        return;
    }
    layouts_->captureScreenLayout(std::move(displayUUID), std::move(completion));
}

void KestaSnapEngine::restore(const SavedLayout& layout, std::optional<std::string> displayUUID,
                              std::string reason) {
    if (stopped_) return;
    layouts_->restoreSavedLayout(layout, std::move(displayUUID), std::move(reason));
}

// Connections

void KestaSnapEngine::dropConnections() {
    platform::assertMainThread();
    for (auto& [pid, connection] : connections_) retire(connection);
    connections_.clear();
}

void KestaSnapEngine::retire(const std::shared_ptr<AXAppConnection>& connection) {
    connection->stop();
    // Connections whose thread has ended and let go are gone already.
    std::erase_if(retired_, [](const auto& weak) { return weak.expired(); });
    retired_.push_back(connection);
}

void KestaSnapEngine::joinRetiredConnections() {
    for (const auto& weak : retired_)
        if (auto connection = weak.lock()) connection->joinConnectionThread();
    retired_.clear();
}

void KestaSnapEngine::applicationTerminated(std::int32_t pid) {
    if (auto it = connections_.find(pid); it != connections_.end()) {
        auto connection = it->second;
        connections_.erase(it);
        retire(connection);
        appendLog(connection->name() + " quit");
    }
    forgetWindowsOf(pid);
}

void KestaSnapEngine::noteWindowOwner(const WindowKey& key) {
    windowOwners_[key.windowID] = key.pid;
}

void KestaSnapEngine::forgetWindowsOf(std::int32_t pid) {
    // Window numbers are reused: a window of the next application must not inherit the
    // history, restore rectangle or minimum size of one that went with this application.
    std::erase_if(windowOwners_, [&](const auto& entry) {
        if (entry.second != pid) return false;
        history_.forgetWindow(entry.first);
        limits_.erase(entry.first);
        moveScreens_.erase(entry.first);
        return true;
    });
}

}  // namespace kesta
