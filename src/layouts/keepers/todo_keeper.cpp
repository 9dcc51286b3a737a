#include "layouts/keepers/todo_keeper.h"

#include <array>
#include <vector>

#include "app_model/kesta_preferences.h"
#include "desktop/window_server_window.h"
#include "engine/snap_engine.h"
#include "geometry/snap_geometry.h"
#include "geometry/snap_screen.h"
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
    // The pass itself (the Todo app's scan, keeping its window in the strip and moving
    // the others out) comes with the Todo keeper's moves.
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
