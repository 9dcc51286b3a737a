// The snap engine once a window has been read: its connection, the screens, the window
// rules, the calculator, the move and its record, what the final write teaches, the click
// monitor that ends glides early, and the size picker's choice.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "app_model/displays.h"
#include "desktop/stage_manager.h"
#include "desktop/tessel_room.h"
#include "desktop/window_server_window.h"
#include "engine/snap_engine.h"
#include "engine/window_rules.h"
#include "geometry/snap_calculator.h"
#include "geometry/snap_geometry.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/thread.h"
#include "platform/window_server.h"

namespace kesta {

namespace {

// Left and right mouse down.
constexpr std::uint64_t kClickMask = platform::eventMaskBit(platform::EventType::leftMouseDown) |
                                     platform::eventMaskBit(platform::EventType::rightMouseDown);

// Whether two rectangles agree within one point on x, y, width and height.
bool withinOnePoint(const platform::Rect& a, const platform::Rect& b) {
    return std::abs(a.minX() - b.minX()) <= 1 && std::abs(a.minY() - b.minY()) <= 1 &&
           std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

WindowTraits traitsOf(const WindowSnapshot& snapshot, std::optional<int> level) {
    WindowTraits traits;
    traits.role = snapshot.role;
    traits.subrole = snapshot.subrole;
    if (level) traits.level = *level;
    traits.positionSettable = snapshot.positionSettable;
    traits.sizeSettable = snapshot.sizeSettable;
    traits.isMinimized = snapshot.isMinimized;
    traits.isFullScreen = snapshot.isFullScreen;
    return traits;
}

WindowTraits traitsOf(const WindowSnapshot& snapshot) {
    return traitsOf(snapshot, KestaSnapEngine::windowLevelOf(snapshot));
}

}  // namespace

std::optional<int> KestaSnapEngine::windowLevelOf(const std::optional<WindowSnapshot>& snapshot) {
    if (!snapshot) return std::nullopt;
    // One window's level, without describing the window whole.
    auto level = platform::windowLevel(snapshot->windowID);
    if (!level) return std::nullopt;
    return static_cast<int>(*level);
}

SnapSettings KestaSnapEngine::snapSettings() const {
    SnapSettings settings;
    settings.gap = preferences_->gap();
    settings.repeatMode = preferences_->repeatMode();
    settings.almostMaximizeShare = almostMaximizeShare;
    settings.sizeStep = sizeStep;
    return settings;
}

// Connections

std::optional<std::int32_t> KestaSnapEngine::pidFromWindowServer(
    const platform::RunningApplication& app) const {
    if (!app.localizedName) return std::nullopt;
    std::set<std::int32_t> running;
    for (const auto& a : platform::Workspace::runningApplications())
        running.insert(a.processIdentifier);
    for (const WindowServerWindow& w : allWindowServerWindows()) {
        if (w.ownerName != app.localizedName || w.pid <= 0) continue;
        if (running.empty() || !running.count(w.pid)) return w.pid;
    }
    return std::nullopt;
}

std::shared_ptr<AXAppConnection> KestaSnapEngine::connectionFor(
    const platform::RunningApplication& application) {
    platform::assertMainThread();
    std::int32_t pid = application.processIdentifier;
    if (pid < 1) {
        auto found = pidFromWindowServer(application);
        if (!found || *found < 1) return nullptr;
        pid = *found;
    }
    if (auto it = connections_.find(pid); it != connections_.end()) return it->second;
    std::string name =
        AXAppConnection::displayName(application.localizedName, application.bundleIdentifier, pid);
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    auto connection = AXAppConnection::create(pid, application.bundleIdentifier, name,
                                              [weak](const WriteReport& report) {
                                                  platform::mainQueue().async([weak, report] {
                                                      if (auto self = weak.lock())
                                                          self->handleWriteReport(report);
                                                  });
                                              });
    if (!connection) return nullptr;
    connections_[pid] = connection;
    connection->startConnectionThread();
    appendLog(fmt::format("connected to {} ({})", name, pid));
    return connection;
}

// Screens

const KestaSnapEngine::DisplayBase& KestaSnapEngine::displayBase() {
    // The stamp is taken before the displays: a change in between only builds once more.
    const platform::ScreensStamp stamp = platform::screensStamp();
    if (displayBase_.stamp == stamp) return displayBase_;
    const DisplayLayout layout = currentDisplayLayout();
    DisplayBase base;
    base.stamp = stamp;
    // Every flip uses the primary screen's height, also when its display is left out.
    base.mainHeight = layout.primaryHeight.value_or(0);
    base.frames.reserve(layout.displays.size());
    base.screens.reserve(layout.displays.size());
    for (const auto& d : layout.displays) {
        base.frames.push_back(d.frame);
        SnapScreen s;
        s.id = d.uuid;
        s.frame = d.frame;
        s.visibleFrame = d.visibleFrame;
        base.screens.push_back(std::move(s));
    }
    displayBase_ = std::move(base);
    return displayBase_;
}

KestaSnapEngine::Screens KestaSnapEngine::snapScreens() {
    platform::assertMainThread();
    const DisplayBase& base = displayBase();
    const std::vector<platform::Rect>& frames = base.frames;
    const double height = base.mainHeight;
    const auto stage = buildScreenAreas(frames, height);
    const auto tessel = readTesselStrips(frames, height);
    std::optional<int> todoScreen;
    if (preferences_->activeTodoStrip()) todoScreen = todo_->stripScreen(frames, height);

    std::vector<SnapScreen> screens = base.screens;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const int index = static_cast<int>(i);
        SnapScreen& s = screens[i];
        if (auto it = stage.find(index); it != stage.end()) s.stage = it->second;
        if (auto it = tessel.find(index); it != tessel.end()) s.tessel = it->second;
        if (todoScreen == index && preferences_->todoOn() && preferences_->todoApp())
            s.todo = preferences_->todoStrip();
    }
    publishScreenStrips(screens);
    return {std::move(screens), height};
}

void KestaSnapEngine::publishScreenStrips(const std::vector<SnapScreen>& screens) {
    std::map<std::string, TesselStrip> strips;
    std::optional<std::string> todoScreen;
    for (const SnapScreen& s : screens) {
        if (s.tessel) strips.emplace(s.id, *s.tessel);  // the first of an id wins
        if (s.todo && !todoScreen) todoScreen = s.id;
    }
    // Most presses change neither: the report is copied only for a change.
    if (strips == report_.tesselStrips && todoScreen == report_.todoScreen) return;
    KestaEngineReport r = report_;
    r.tesselStrips = std::move(strips);
    r.todoScreen = std::move(todoScreen);
    setReport(std::move(r));
}

// Moving a window

void KestaSnapEngine::moveOnMain(std::optional<WindowSnapshot> snapshot, WindowAction action,
                                 std::shared_ptr<AXAppConnection> connection, Source source,
                                 std::optional<int> screenIndex) {
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    const std::optional<int> level = windowLevelOf(snapshot);
    platform::mainQueue().async([weak, snapshot, action, connection, source, screenIndex, level] {
        if (auto self = weak.lock())
            self->moveWindow(action, snapshot, connection, source, screenIndex, level);
    });
}

void KestaSnapEngine::moveWindow(WindowAction action, std::optional<WindowSnapshot> snapshot,
                                 std::shared_ptr<AXAppConnection> connection, Source source,
                                 std::optional<int> screenIndex, std::optional<int> level) {
    platform::assertMainThread();
    // A read that comes back after a pause is dropped.
    if (!isActive_ || !connection) return;
    const std::string a(action.rawValue());
    if (!snapshot || !snapshot->frame) {
        appendLog(a + ": " + connection->name() + " has no window to move");
        return;
    }
    if (auto refusal = WindowRules::windowRefusal(traitsOf(*snapshot, level))) {
        appendLog(a + ": " + connection->name() + "'s window left alone (" +
                  std::string(refusal->rawValue()) + ")");
        return;
    }
    const Screens set = snapScreens();
    const std::vector<SnapScreen>& screens = set.screens;
    if (screens.empty()) return;
    const double height = set.mainHeight;

    const std::uint32_t number = snapshot->windowID;
    const WindowKey key{connection->pid(), number};
    noteWindowOwner(key);
    const platform::Rect frame = *snapshot->frame;
    const platform::Rect current = animator_->targetOf(key).value_or(frame);
    const platform::Rect window = SnapGeometry::flipped(current, height);

    if (action == WindowAction::restore) {
        auto back = history_.restoreRect(number);
        if (!back) {
            appendLog(fmt::format("restore: nothing to go back to for {}", number));
            return;
        }
        history_.forget(number);
        const platform::Rect to = SnapGeometry::flipped(*back, height);
        const int screen = SnapGeometry::screenIndex(screens, *back);
        recordMove({key, action, action, std::string(action.title()), source, connection->name(),
                    snapshot->title, platform::wallTime(), frame, to, to, screen, std::nullopt,
                    std::nullopt, std::nullopt});
        rememberMoveScreen(number, set, screen);
        animator_->animateMoves({key, connection, frame, to, std::nullopt});
        watchClicksDuringMoves();
        return;
    }

    // A drag remembered its restore rectangle when it started.
    const auto last = history_.recall(number, window, source != Source::drag);
    std::optional<SizeLimits> limits;
    if (auto it = limits_.find(number); it != limits_.end()) limits = it->second;

    SnapRequest request{action,        window,       screens, screenIndex,
                        last,          std::nullopt, limits,  snapshot->sizeSettable,
                        snapSettings()};
    const auto result = SnapCalculator::calculate(request);
    if (!result) {
        appendLog(fmt::format("{}: nothing to do for {}", a, number));
        return;
    }
    if (withinOnePoint(result->rect, window)) {
        history_.record(number, result->action, result->subAction, window);
        appendLog(fmt::format("{}: {} is already there", a, number));
        return;
    }
    history_.record(number, result->action, result->subAction, result->rect);
    const platform::Rect to = SnapGeometry::flipped(result->rect, height);
    recordMove({key, action, result->action, std::string(result->title()), source,
                connection->name(), snapshot->title, platform::wallTime(), frame,
                SnapGeometry::flipped(result->calculated, height), to, result->screenIndex,
                std::nullopt, std::nullopt, std::nullopt});
    rememberMoveScreen(number, set, result->screenIndex);
    animator_->animateMoves(
        {key, connection, frame, to, FinalFit{result->bounds, preferences_->gap(), height}});
    watchClicksDuringMoves();
    // The action first, then the app: each a change of its own; the report is copied only
    // for a change.
    if (report_.lastAction != action) {
        KestaEngineReport r = report_;
        r.lastAction = action;
        setReport(std::move(r));
    }
    if (report_.lastActionApp != connection->name()) {
        KestaEngineReport r = report_;
        r.lastActionApp = connection->name();
        setReport(std::move(r));
    }
}

void KestaSnapEngine::recordMove(MoveRecord record) {
    platform::assertMainThread();
    noteWindowOwner(record.key);
    // Every move logs a line: put together by hand, it costs a fraction of a formatted one.
    const std::string_view source = record.source.rawValue();
    const std::string_view asked = record.action ? record.action->rawValue() : source;
    const std::string_view resulting = record.resulting ? record.resulting->rawValue() : source;
    const std::string window = std::to_string(record.key.windowID);
    std::string line;
    line.reserve(asked.size() + resulting.size() + record.title.size() + record.app.size() +
                 window.size() + source.size() + 20);
    line.append(asked).append(" \u2192 ").append(resulting).append(" (").append(record.title);
    line.append(") on ").append(record.app).append(" ").append(window).append(" via ");
    line.append(source);
    appendLog(line);
    moves_.push_back(std::move(record));
    while (moves_.size() > maxMoves) moves_.pop_front();
}

void KestaSnapEngine::rememberMoveScreen(std::uint32_t windowID, const Screens& screens,
                                         int screen) {
    MoveScreen moved{std::nullopt, screens.mainHeight};
    if (screen >= 0 && screen < static_cast<int>(screens.screens.size()))
        moved.area = screens.screens[static_cast<std::size_t>(screen)].usableArea().size;
    moveScreens_.insert_or_assign(windowID, moved);
}

// Glides and their final writes

void KestaSnapEngine::watchClicksDuringMoves() {
    platform::assertMainThread();
    if (!interruptMonitors_.empty() || !animator_->isAnimating()) return;
    std::weak_ptr<KestaSnapEngine> weak = weak_from_this();
    auto monitor = platform::addGlobalMonitor(kClickMask, [weak](const platform::Event&) {
        auto self = weak.lock();
        if (self && self->animator_->isAnimating())
            self->animator_->finishAll(KestaAnimator::Cancelled::yes);
    });
    if (monitor) interruptMonitors_.push_back(std::move(monitor));
}

void KestaSnapEngine::stopWatchingClicks() {
    platform::assertMainThread();
    for (auto& monitor : interruptMonitors_) monitor->remove();
    interruptMonitors_.clear();
}

void KestaSnapEngine::handleWriteReport(const WriteReport& report) {
    platform::assertMainThread();
    const std::uint32_t number = report.windowID;
    if (report.refetched)
        appendLog(fmt::format("{}: a stale element, fetched again by window ID", number));
    auto open = std::find_if(moves_.rbegin(), moves_.rend(), [&](const MoveRecord& m) {
        return m.key.windowID == number && !m.got;
    });
    if (open == moves_.rend()) return;
    open->got = report.got;
    open->fitted = report.fitted;
    open->finishedAfter = platform::wallTime() - open->started;
    if (!report.got) return;
    const MoveRecord record = *open;

    // The screens the move was computed on; built again only for a move made elsewhere.
    MoveScreen moved;
    if (auto it = moveScreens_.find(number); it != moveScreens_.end()) {
        moved = it->second;
        moveScreens_.erase(it);
    } else {
        const Screens set = snapScreens();
        if (set.screens.empty()) return;
        moved = {std::nullopt, set.mainHeight};
        if (record.screen >= 0 && record.screen < static_cast<int>(set.screens.size()))
            moved.area = set.screens[static_cast<std::size_t>(record.screen)].usableArea().size;
    }
    const double height = moved.mainHeight;
    const platform::Size area = moved.area.value_or(report.got->size);

    std::optional<SizeLimits> known;
    if (auto it = limits_.find(number); it != limits_.end()) known = it->second;
    if (auto learned = SizeLimits::learn(known, report.asked.size, report.got->size, area)) {
        limits_[number] = *learned;
        noteWindowOwner({report.pid, number});
        appendLog(fmt::format("{} keeps a minimum of {}\u00d7{}", number,
                              static_cast<long long>(learned->minimum.width),
                              static_cast<long long>(learned->minimum.height)));
    }

    // The next press of the same shortcut still finds the window at its snap, although
    // the application gave it another size.
    if (record.action == WindowAction::restore) return;
    auto last = history_.lastActions.find(number);
    if (last != history_.lastActions.end() &&
        withinOnePoint(SnapGeometry::flipped(record.asked, height), last->second.rect))
        history_.updateLastRect(number, SnapGeometry::flipped(*report.got, height));
}

// The size picker

void KestaSnapEngine::openPickerOnWindow(std::optional<WindowSnapshot> snapshot,
                                         std::shared_ptr<AXAppConnection> connection,
                                         const platform::RunningApplication& application) {
    platform::assertMainThread();
    if (!isActive_ || !connection) return;
    if (!snapshot || !snapshot->frame) {
        appendLog("size picker: " + connection->name() + " has no window to size");
        return;
    }
    if (auto refusal = WindowRules::windowRefusal(traitsOf(*snapshot))) {
        appendLog("size picker: " + connection->name() + "'s window left alone (" +
                  std::string(refusal->rawValue()) + ")");
        return;
    }
    Screens set = snapScreens();
    std::vector<SnapScreen> screens = std::move(set.screens);
    if (screens.empty()) return;
    const double height = set.mainHeight;
    const WindowKey key{connection->pid(), snapshot->windowID};
    const platform::Rect current = animator_->targetOf(key).value_or(*snapshot->frame);
    const platform::Rect flipped = SnapGeometry::flipped(current, height);
    const int screen = SnapGeometry::screenIndex(screens, flipped);
    std::optional<SizeLimits> limits;
    if (auto it = limits_.find(snapshot->windowID); it != limits_.end()) limits = it->second;

    PickerTarget target{key,
                        connection,
                        *snapshot->frame,
                        flipped,
                        snapshot->title,
                        snapshot->sizeSettable,
                        limits,
                        application.bundleIdentifier,
                        connection->name()};
    picker_->begin(std::move(target), std::move(screens), screen);
    appendLog(fmt::format("size picker: open on {} {}, screen {}, grid {}", connection->name(),
                          snapshot->windowID, screen + 1, preferences_->pickerGrid().title()));
}

void KestaSnapEngine::applyPickerChoice(const GridPick& pick, const PickerTarget& target) {
    platform::assertMainThread();
    if (!isActive_ || !target.connection) return;
    const Screens set = snapScreens();
    if (set.screens.empty()) return;
    const double height = set.mainHeight;
    const std::uint32_t number = target.key.windowID;
    noteWindowOwner(target.key);
    const platform::Rect current = animator_->targetOf(target.key).value_or(target.frame);
    const platform::Rect window = SnapGeometry::flipped(current, height);
    history_.recall(number, window, true);
    history_.forgetLastAction(number);

    if (withinOnePoint(pick.rect, window)) {
        if (pick.action) history_.record(number, *pick.action, pick.subAction, window);
        appendLog(fmt::format("size picker: {} is already at {}", number, pick.title));
        return;
    }
    if (pick.action) history_.record(number, *pick.action, pick.subAction, pick.rect);
    const platform::Rect to = SnapGeometry::flipped(pick.rect, height);
    recordMove({target.key, pick.action, pick.action, pick.title, Source::picker,
                target.connection->name(), target.title, platform::wallTime(), target.frame,
                SnapGeometry::flipped(pick.calculated, height), to, pick.screenIndex, std::nullopt,
                std::nullopt, std::nullopt});
    rememberMoveScreen(number, set, pick.screenIndex);
    animator_->animateMoves({target.key, target.connection, target.frame, to,
                             FinalFit{pick.bounds, preferences_->gap(), height}});
    watchClicksDuringMoves();
    KestaEngineReport r = report_;
    if (pick.action) {
        r.lastAction = pick.action;
        setReport(r);
    }
    r.lastActionApp = target.connection->name();
    setReport(std::move(r));
}

}  // namespace kesta
