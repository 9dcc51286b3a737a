#include "layouts/keepers/todo_keeper.h"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "desktop/window_server_window.h"
#include "engine/snap_engine.h"
#include "geometry/snap_geometry.h"
#include "geometry/snap_history.h"
#include "geometry/snap_screen.h"
#include "layouts/keepers/app_scans.h"
#include "layouts/todo_layout.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kesta {

std::shared_ptr<KestaTodo> KestaTodo::create() {
    return std::shared_ptr<KestaTodo>(new KestaTodo());
}

std::optional<platform::RunningApplication> KestaTodo::todoApp() const {
    auto e = engine.lock();
    if (!e) return std::nullopt;
    const KestaPreferences& prefs = e->preferences();
    if (!prefs.activeTodoStrip() || !prefs.todoApp()) return std::nullopt;
    auto running = platform::Workspace::runningApplications(*prefs.todoApp());
    if (running.empty()) return std::nullopt;
    return running.front();
}

void KestaTodo::todoCommand() {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e) return;
    if (!e->isActive()) {
        e->appendLog("todo: not listening");
        return;
    }
    auto app = todoApp();
    std::shared_ptr<AXAppConnection> connection;
    if (app) connection = e->connectionFor(*app);
    if (!connection) {
        lastFit = "no Todo app this build may move";
        const auto& chosen = e->preferences().todoApp();
        e->appendLog("todo: " + (chosen ? *chosen : std::string("no app")) +
                     " isn't running, or isn't one this build may move");
        return;
    }
    std::weak_ptr<KestaTodo> weak = weak_from_this();
    scanApps({{connection->bundleID().value_or(""), connection->name(), connection}},
             [weak](std::vector<AppWindows> results) {
                 auto self = weak.lock();
                 if (!self || results.empty()) return;
                 const AppWindows& r = results.front();
                 self->keepTodoInStrip(r.connection->pid(), r.scan.windows, r.connection);
             });
}

void KestaTodo::keepTodoInStrip(pid_t pid, const std::vector<WindowSnapshot>& windows,
                                const std::shared_ptr<AXAppConnection>& connection) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e || !connection) return;
    const auto height = currentDisplayLayout().primaryHeight;
    if (!height) return;
    const double H = *height;

    std::vector<const WindowSnapshot*> standard;
    for (const WindowSnapshot& w : windows)
        if (w.frame && !WindowRules::windowRefusal(traitsOf(w, std::nullopt)))
            standard.push_back(&w);
    if (standard.empty()) {
        lastFit = "the Todo app has no window to keep";
        e->appendLog("todo: " + connection->name() + " has no standard window");
        return;
    }
    const WindowSnapshot* chosen = standard.front();
    if (window && window->pid == pid)
        for (const WindowSnapshot* w : standard)
            if (w->windowID == window->windowID) chosen = w;
    window = WindowKey{pid, chosen->windowID};

    KestaSnapEngine::Screens set = e->snapScreens();
    std::optional<int> index;
    for (std::size_t i = 0; i < set.screens.size() && !index; ++i)
        if (set.screens[i].todo) index = static_cast<int>(i);
    std::optional<platform::Rect> strip;
    if (index)
        strip = TodoLayout::stripRect(set.screens[static_cast<std::size_t>(*index)],
                                      e->preferences().gap());
    if (!strip) {
        lastFit = "no strip";
        e->appendLog("todo: no screen keeps the strip");
        return;
    }
    const SnapScreen& screen = set.screens[static_cast<std::size_t>(*index)];
    const platform::Rect target = SnapGeometry::flipped(*strip, H);
    const platform::Rect area = screen.usableArea({.leavesTodoStripIn = true});

    if (e->isActive()) {
        if (auto now = currentDisplayLayout().primaryHeight) {
            const platform::Rect& frame = *chosen->frame;
            if (SnapHistory::stillSits(frame, target)) {
                e->appendLog(fmt::format("Todo strip: {} is already there", chosen->windowID));
            } else {
                glideWindow(*e, connection, *chosen, target, "Todo strip",
                            KestaSnapEngine::Source::todo, *index,
                            FinalFit{area, e->preferences().gap(), *now});
            }
        }
    }

    auto pass = std::make_shared<PassValues>();
    pass->todoWindow = chosen->windowID;
    pass->mainHeight = H;
    pass->screens = set.screens;
    pass->screenIndex = *index;
    pass->free = screen.usableArea();
    pass->side = e->preferences().todoStrip().side;
    pass->gap = e->preferences().gap();
    std::vector<AppToScan> others;
    const std::vector<std::string>& ignored = e->preferences().ignoredApps();
    for (pid_t other : normalWindowOwners(onScreenWindowServerWindows())) {
        auto app = otherAppToAsk(other, ignored, false);
        if (!app) continue;
        auto c = e->connectionFor(*app);
        if (!c) continue;
        others.push_back({app->bundleIdentifier.value_or(""), c->name(), c});
    }
    const std::size_t asked = others.size();
    std::weak_ptr<KestaTodo> weak = weak_from_this();
    // Each application moves its windows as soon as its own answer is in.
    for (AppToScan& other : others)
        scanApps({std::move(other)}, [weak, pass](std::vector<AppWindows> results) {
            auto self = weak.lock();
            if (!self || results.empty()) return;
            self->moveOutOfStrip(results.front().scan.windows, results.front().connection, *pass);
        });

    auto whole = [](double v) { return static_cast<long long>(std::trunc(v)); };
    lastFit = fmt::format("{} to {},{} {}\u00d7{}, {} apps asked about their windows",
                          chosen->windowID, whole(target.minX()), whole(target.minY()),
                          whole(target.width()), whole(target.height()), asked);
    e->appendLog("todo: fit " + lastFit);
}

void KestaTodo::moveOutOfStrip(const std::vector<WindowSnapshot>& windows,
                               const std::shared_ptr<AXAppConnection>& connection,
                               const PassValues& pass) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e || !connection) return;
    for (const WindowSnapshot& w : windows) {
        if (w.windowID == pass.todoWindow || !w.frame) continue;
        if (WindowRules::windowRefusal(traitsOf(w, std::nullopt))) continue;
        const platform::Rect f = SnapGeometry::flipped(*w.frame, pass.mainHeight);
        if (SnapGeometry::screenIndex(pass.screens, f) != pass.screenIndex) continue;
        auto out = TodoLayout::movedOut(f, pass.side, pass.free, pass.gap);
        if (!out) continue;
        const platform::Rect t = SnapGeometry::flipped(*out, pass.mainHeight);
        if (!e->isActive()) continue;
        const auto now = currentDisplayLayout().primaryHeight;
        if (!now) continue;
        if (SnapHistory::stillSits(*w.frame, t)) {
            e->appendLog(fmt::format("Out of the Todo strip: {} is already there", w.windowID));
            continue;
        }
        glideWindow(*e, connection, w, t, "Out of the Todo strip", KestaSnapEngine::Source::todo,
                    pass.screenIndex, FinalFit{pass.free, e->preferences().gap(), pass.mainHeight});
    }
}

std::optional<int> KestaTodo::stripScreen(std::span<const platform::Rect> displayFrames,
                                          double mainHeight) {
    platform::assertMainThread();
    auto app = todoApp();
    if (!app) {
        window.reset();
        return std::nullopt;
    }
    std::optional<platform::Rect> bounds;
    if (window && window->pid == app->processIdentifier) {
        const std::array<std::uint32_t, 1> ids{window->windowID};
        auto found = windowServerWindows(ids);
        auto it = found.find(window->windowID);
        if (it != found.end() && it->second.onScreen) bounds = it->second.bounds;
    }
    if (!bounds) {
        for (const WindowServerWindow& w : onScreenWindowServerWindows()) {
            if (w.pid != app->processIdentifier || w.level != 0 || w.bounds.width() <= 1) continue;
            window = WindowKey{w.pid, w.windowID};
            bounds = w.bounds;
            break;
        }
    }
    if (!bounds) {
        window.reset();
        return std::nullopt;
    }
    std::vector<SnapScreen> screens;
    screens.reserve(displayFrames.size());
    for (std::size_t i = 0; i < displayFrames.size(); ++i)
        screens.push_back(SnapScreen{std::to_string(i), displayFrames[i], displayFrames[i],
                                     std::nullopt, std::nullopt, std::nullopt});
    return SnapGeometry::screenIndex(screens, SnapGeometry::flipped(*bounds, mainHeight));
}

}  // namespace kesta
