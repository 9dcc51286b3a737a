#include "layouts/keepers/layouts_keeper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app_model/displays.h"
#include "engine/snap_engine.h"
#include "geometry/snap_geometry.h"
#include "geometry/snap_history.h"
#include "layouts/layout_matching.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace kesta {

namespace {

// "x,y w×h", each a whole number cut toward zero.
std::string rectText(const platform::Rect& r) {
    auto whole = [](double v) { return static_cast<long long>(std::trunc(v)); };
    return fmt::format("{},{} {}\u00d7{}", whole(r.minX()), whole(r.minY()), whole(r.width()),
                       whole(r.height()));
}

bool differsByMoreThanHalfAPoint(const platform::Rect& a, const platform::Rect& b) {
    return std::abs(a.minX() - b.minX()) > 0.5 || std::abs(a.minY() - b.minY()) > 0.5 ||
           std::abs(a.width() - b.width()) > 0.5 || std::abs(a.height() - b.height()) > 0.5;
}

std::optional<int> screenWithID(std::span<const SnapScreen> screens, const std::string& id) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].id == id) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace

struct KestaLayouts::CaptureRun {
    std::weak_ptr<KestaSnapEngine> engine;
    CaptureCompletion completion;
    std::vector<SnapScreen> screens;
    int screenIndex = 0;
    LayoutDisplay display;
    double top = 0;
    WindowStack stack;
};

struct KestaLayouts::RestoreRun {
    SavedLayout layout;
    std::string reason;
    int screenIndex = 0;
    platform::Rect screenFrame;
    platform::Rect area;
    double top = 0;
    WindowStack stack;
    std::vector<std::string> notRunning;
};

std::shared_ptr<KestaLayouts> KestaLayouts::create() {
    return std::shared_ptr<KestaLayouts>(new KestaLayouts());
}

int KestaLayouts::frontWindowScreen(std::span<const SnapScreen> screens,
                                    std::span<const WindowServerWindow> list, double mainHeight) {
    auto front = platform::Workspace::frontmostApplication();
    if (!front) return 0;
    for (const WindowServerWindow& w : list) {
        if (w.pid != front->processIdentifier || w.level != 0 || w.bounds.width() <= 1) continue;
        return SnapGeometry::screenIndex(screens, SnapGeometry::flipped(w.bounds, mainHeight));
    }
    return 0;
}

// Capture

void KestaLayouts::captureScreenLayout(std::optional<std::string> displayUUID,
                                       CaptureCompletion completion) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e || !e->isActive()) {
        lastCapture = "not listening";
        if (completion) completion(std::nullopt);
        return;
    }
    KestaSnapEngine::Screens set = e->snapScreens();
    if (set.screens.empty()) {
        if (completion) completion(std::nullopt);
        return;
    }
    auto run = std::make_shared<CaptureRun>();
    run->engine = e;
    run->completion = std::move(completion);
    run->top = set.mainHeight;
    run->screens = std::move(set.screens);
    const std::vector<WindowServerWindow> list = onScreenWindowServerWindows();

    std::optional<int> chosen;
    if (displayUUID) chosen = screenWithID(run->screens, *displayUUID);
    run->screenIndex = chosen ? *chosen : frontWindowScreen(run->screens, list, run->top);
    const SnapScreen& screen = run->screens[static_cast<std::size_t>(run->screenIndex)];

    std::string name = fmt::format("Display {}", run->screenIndex + 1);
    for (const KestaDisplay& d : currentDisplays())
        if (d.uuid == screen.id) {
            name = d.name;
            break;
        }
    run->display = LayoutDisplay{screen.id, std::move(name), screen.frame, screen.usableArea()};
    run->stack = WindowStack::of(list);

    std::vector<AppToScan> apps;
    const std::vector<std::string>& ignored = e->preferences().ignoredApps();
    for (pid_t pid : normalWindowOwners(list)) {
        auto app = otherAppToAsk(pid, ignored, true);
        if (!app) continue;
        auto connection = e->connectionFor(*app);
        if (!connection) continue;
        apps.push_back({*app->bundleIdentifier, app->localizedName.value_or(*app->bundleIdentifier),
                        std::move(connection)});
    }
    std::weak_ptr<KestaLayouts> weak = weak_from_this();
    scanApps(std::move(apps), [weak, run](std::vector<AppWindows> results) {
        auto self = weak.lock();
        finishCapture(self.get(), *run, std::move(results));
    });
}

void KestaLayouts::finishCapture(KestaLayouts* self, const CaptureRun& run,
                                 std::vector<AppWindows> results) {
    platform::assertMainThread();
    struct Keyed {
        std::size_t key;
        LayoutWindow window;
    };
    std::vector<Keyed> found;
    for (const AppWindows& result : results) {
        std::int64_t order = 0;
        for (const WindowSnapshot& w : movableWindows(result, run.stack)) {
            const platform::Rect frame = SnapGeometry::flipped(*w.frame, run.top);
            if (SnapGeometry::screenIndex(run.screens, frame) != run.screenIndex) continue;
            found.push_back({run.stack.positionOf(w.windowID),
                             LayoutWindow{result.bundleID, result.name, w.title, frame, order++}});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    LayoutCapture capture{run.display, {}};
    capture.windows.reserve(found.size());
    for (Keyed& k : found) capture.windows.push_back(std::move(k.window));

    if (self)
        self->lastCapture = fmt::format("screen {} {}: {} windows of {} apps", run.screenIndex + 1,
                                        run.display.name, capture.windows.size(), results.size());
    if (auto e = run.engine.lock())
        e->appendLog(fmt::format("layout: read {} windows on screen {}", capture.windows.size(),
                                 run.screenIndex + 1));
    if (run.completion) run.completion(std::move(capture));
}

// Restore

void KestaLayouts::restoreSavedLayout(const SavedLayout& layout,
                                      std::optional<std::string> displayUUID, std::string reason) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e || !e->isActive()) {
        lastRestore = layout.name + ": not listening";
        return;
    }
    KestaSnapEngine::Screens set = e->snapScreens();
    if (set.screens.empty()) return;

    auto run = std::make_shared<RestoreRun>();
    run->layout = layout;
    run->reason = std::move(reason);
    run->top = set.mainHeight;
    std::optional<int> chosen;
    if (displayUUID) chosen = screenWithID(set.screens, *displayUUID);
    if (!chosen) chosen = layout.savedScreenIndex(set.screens);
    run->screenIndex = chosen.value_or(0);
    const SnapScreen& screen = set.screens[static_cast<std::size_t>(run->screenIndex)];
    run->screenFrame = screen.frame;
    run->area = screen.usableArea();
    run->stack = WindowStack::of(onScreenWindowServerWindows());

    std::vector<AppToScan> apps;
    const std::vector<std::string>& ignored = e->preferences().ignoredApps();
    const std::vector<std::string> bundleIDs = layout.bundleIDs();
    const std::vector<std::string> names = layout.appNames();
    for (std::size_t i = 0; i < bundleIDs.size(); ++i) {
        const std::string& bundleID = bundleIDs[i];
        const std::string& name = names[i];
        auto running = platform::Workspace::runningApplications(bundleID);
        if (running.empty()) {
            run->notRunning.push_back(name);
            continue;
        }
        if (std::find(ignored.begin(), ignored.end(), bundleID) != ignored.end()) continue;
        for (const auto& app : running)
            if (auto connection = e->connectionFor(app))
                apps.push_back({bundleID, name, std::move(connection)});
    }
    ++restores;
    e->appendLog(fmt::format("layout: bringing back {} ({}) on screen {}", layout.name, run->reason,
                             run->screenIndex + 1));
    std::weak_ptr<KestaLayouts> weak = weak_from_this();
    scanApps(std::move(apps), [weak, run](std::vector<AppWindows> results) {
        if (auto self = weak.lock()) self->finishRestore(*run, std::move(results));
    });
}

void KestaLayouts::finishRestore(const RestoreRun& run, std::vector<AppWindows> results) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e || !e->isActive()) return;
    const SavedLayout& layout = run.layout;

    struct Open {
        WindowSnapshot window;
        std::shared_ptr<AXAppConnection> connection;
    };
    std::unordered_map<std::uint32_t, Open> table;
    std::vector<OpenWindow> open;
    for (const std::string& bundleID : layout.bundleIDs()) {
        std::vector<std::pair<WindowSnapshot, std::shared_ptr<AXAppConnection>>> joined;
        for (const AppWindows& result : results) {
            if (result.bundleID != bundleID) continue;
            for (WindowSnapshot& w : movableWindows(result, run.stack))
                joined.emplace_back(std::move(w), result.connection);
        }
        if (!run.stack.positions.empty())
            std::stable_sort(joined.begin(), joined.end(), [&](const auto& a, const auto& b) {
                return run.stack.positionOf(a.first.windowID) <
                       run.stack.positionOf(b.first.windowID);
            });
        std::int64_t order = 0;
        for (auto& [w, connection] : joined) {
            open.push_back({w.windowID, bundleID, w.title, order++});
            table.insert_or_assign(w.windowID, Open{w, connection});
        }
    }

    const std::vector<LayoutMatch> pairs = LayoutMatcher::match(layout.windows, open);
    std::vector<LastMove> moves;
    for (const LayoutMatch& pair : pairs) {
        auto it = table.find(pair.window);
        if (it == table.end() || !it->second.window.frame) continue;
        const WindowSnapshot& w = it->second.window;
        const std::shared_ptr<AXAppConnection>& connection = it->second.connection;
        const LayoutWindow& saved = layout.windows[static_cast<std::size_t>(pair.saved)];
        const platform::Rect target = SnapGeometry::flipped(
            LayoutScaling::scale(saved.frame, layout.display.area, run.area, run.screenFrame),
            run.top);
        moves.push_back({pair.saved, w.windowID, target});
        if (!e->isActive()) continue;
        const auto mainHeight = currentDisplayLayout().primaryHeight;
        if (!mainHeight) continue;
        const platform::Rect& frame = *w.frame;
        if (SnapHistory::stillSits(frame, target)) {
            e->appendLog(fmt::format("{}: {} is already there", layout.name, w.windowID));
            continue;
        }
        e->history().recall(w.windowID, SnapGeometry::flipped(frame, *mainHeight), true);
        glideWindow(*e, connection, w, target, layout.name, KestaSnapEngine::Source::layout,
                    run.screenIndex, FinalFit{run.area, e->preferences().gap(), *mainHeight});
    }
    lastMoves = std::move(moves);

    const std::size_t savedCount = layout.windows.size();
    std::string summary = fmt::format("{} ({}) on screen {}: {} of {} windows", layout.name,
                                      run.reason, run.screenIndex + 1, pairs.size(), savedCount);
    if (pairs.size() < savedCount)
        summary += fmt::format(", {} skipped", savedCount - pairs.size());
    if (!run.notRunning.empty())
        summary += fmt::format(", not running: {}", fmt::join(run.notRunning, ", "));
    if (differsByMoreThanHalfAPoint(layout.display.area, run.area))
        summary += ", scaled from " + rectText(layout.display.area) + " to " + rectText(run.area);
    lastRestore = summary;
    e->appendLog("layout: " + summary);
}

}  // namespace kesta
