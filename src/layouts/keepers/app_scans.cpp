#include "layouts/keepers/app_scans.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/thread.h"

namespace kesta {

void Gather::add(AppWindows result) {
    platform::assertMainThread();
    if (left <= 0) return;
    results.push_back(std::move(result));
    if (--left > 0) return;
    Done finish = std::move(done);
    done = nullptr;
    if (finish) finish(std::move(results));
}

void scanApps(std::vector<AppToScan> apps, Gather::Done done) {
    platform::assertMainThread();
    if (apps.empty()) {
        if (done) done({});
        return;
    }
    auto gather = std::make_shared<Gather>(static_cast<std::int64_t>(apps.size()), std::move(done));
    for (AppToScan& app : apps) {
        std::shared_ptr<AXAppConnection> connection = app.connection;
        // The application's thread only hands the answer on: the gather and the
        // connection are let go of on the main thread.
        auto pending =
            std::make_shared<std::pair<std::shared_ptr<Gather>, AppToScan>>(gather, std::move(app));
        connection->scanApp([pending](AppScan scan) mutable {
            platform::mainQueue().async(
                [pending = std::move(pending), scan = std::move(scan)]() mutable {
                    auto& [g, asked] = *pending;
                    g->add({std::move(asked.bundleID), std::move(asked.name),
                            std::move(asked.connection), std::move(scan)});
                });
        });
    }
}

WindowStack WindowStack::of(std::span<const WindowServerWindow> list) {
    WindowStack stack;
    for (std::size_t i = 0; i < list.size(); ++i) {
        stack.positions.try_emplace(list[i].windowID, i);
        stack.levels.try_emplace(list[i].windowID, list[i].level);
    }
    return stack;
}

std::size_t WindowStack::positionOf(std::uint32_t windowID) const {
    auto it = positions.find(windowID);
    return it == positions.end() ? std::numeric_limits<std::size_t>::max() : it->second;
}

std::optional<int> WindowStack::levelOf(std::uint32_t windowID) const {
    auto it = levels.find(windowID);
    if (it == levels.end()) return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(it->second, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

WindowTraits traitsOf(const WindowSnapshot& window, std::optional<int> level) {
    WindowTraits traits;
    traits.role = window.role;
    traits.subrole = window.subrole;
    traits.level = level;
    traits.positionSettable = window.positionSettable;
    traits.sizeSettable = window.sizeSettable;
    traits.isMinimized = window.isMinimized;
    traits.isFullScreen = window.isFullScreen;
    return traits;
}

void sortByStack(std::vector<WindowSnapshot>& windows, const WindowStack& stack) {
    if (stack.positions.empty()) return;
    std::stable_sort(windows.begin(), windows.end(),
                     [&](const WindowSnapshot& a, const WindowSnapshot& b) {
                         return stack.positionOf(a.windowID) < stack.positionOf(b.windowID);
                     });
}

std::vector<WindowSnapshot> movableWindows(const AppWindows& app, const WindowStack& stack) {
    std::vector<WindowSnapshot> kept;
    for (const WindowSnapshot& w : app.scan.windows) {
        if (!w.frame) continue;
        if (WindowRules::windowRefusal(traitsOf(w, stack.levelOf(w.windowID)))) continue;
        kept.push_back(w);
    }
    sortByStack(kept, stack);
    return kept;
}

std::vector<pid_t> normalWindowOwners(std::span<const WindowServerWindow> list) {
    const pid_t own = platform::Workspace::currentProcessIdentifier();
    std::set<pid_t> pids;
    for (const WindowServerWindow& w : list)
        if (w.level == 0 && w.pid != own) pids.insert(w.pid);
    return {pids.begin(), pids.end()};
}

std::optional<platform::RunningApplication> otherAppToAsk(pid_t pid,
                                                          const std::vector<std::string>& ignored,
                                                          bool needsBundleID) {
    if (pid <= 0 || pid == platform::Workspace::currentProcessIdentifier()) return std::nullopt;
    auto app = platform::Workspace::runningApplication(pid);
    if (!app) return std::nullopt;
    const auto& own = platform::Workspace::currentApplication().bundleIdentifier;
    const auto& bundleID = app->bundleIdentifier;
    if (bundleID && own && *bundleID == *own) return std::nullopt;
    if (bundleID && std::find(ignored.begin(), ignored.end(), *bundleID) != ignored.end())
        return std::nullopt;
    if (needsBundleID && !bundleID) return std::nullopt;
    return app;
}

void glideWindow(KestaSnapEngine& engine, const std::shared_ptr<AXAppConnection>& connection,
                 const WindowSnapshot& window, const platform::Rect& target, std::string title,
                 KestaSnapEngine::Source source, int screen, FinalFit fit) {
    const WindowKey key{connection->pid(), window.windowID};
    const platform::Rect from = window.frame.value_or(target);
    engine.history().forgetLastAction(window.windowID);
    engine.recordMove({key, std::nullopt, std::nullopt, std::move(title), source,
                       connection->name(), window.title, platform::wallTime(), from, target, target,
                       screen, std::nullopt, std::nullopt, std::nullopt});
    engine.animator().animateMoves({key, connection, from, target, fit});
    engine.watchClicksDuringMoves();
}

}  // namespace kesta
