#include "gestures/controllers/drag_snapper.h"

#include <cmath>
#include <string>

#include "app_model/kesta_preferences.h"
#include "app_model/snap_skip_key.h"
#include "desktop/window_server_window.h"
#include "engine/snap_engine.h"
#include "geometry/snap_calculator.h"
#include "geometry/snap_geometry.h"
#include "platform/screens.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace kesta {

namespace {

// The height that flips between top-left and bottom-left coordinates: the top edge of the
// primary screen; none without a screen.
std::optional<double> flipHeight() {
    const auto screens = platform::screens();
    if (screens.empty()) return std::nullopt;
    return screens.front().frame.maxY();
}

bool isIgnored(const KestaPreferences& prefs, const std::optional<std::string>& bundleID) {
    if (!bundleID) return false;
    for (const auto& id : prefs.ignoredApps())
        if (id == *bundleID) return true;
    return false;
}

bool skipKeyHeld(SnapSkipKey key, std::uint64_t flags) {
    namespace F = platform::EventModifierFlags;
    switch (key) {
        case SnapSkipKey::none: return false;
        case SnapSkipKey::command: return (flags & F::command) != 0;
        case SnapSkipKey::option: return (flags & F::option) != 0;
        case SnapSkipKey::control: return (flags & F::control) != 0;
        case SnapSkipKey::shift: return (flags & F::shift) != 0;
    }
    return false;
}

int unchangedEdgeCount(const platform::Rect& a, const platform::Rect& b) {
    return (a.minX() == b.minX()) + (a.maxX() == b.maxX()) + (a.minY() == b.minY()) +
           (a.maxY() == b.maxY());
}

bool within1(double a, double b) { return std::abs(a - b) <= 1; }

std::optional<platform::Rect> serverBounds(std::uint32_t windowID) {
    const std::uint32_t ids[] = {windowID};
    auto found = windowServerWindows(ids);
    auto it = found.find(windowID);
    if (it == found.end()) return std::nullopt;
    return it->second.bounds;
}

}  // namespace

KestaDragSnapper::KestaDragSnapper() : preview(KestaSnapPreview::create()) {}

std::shared_ptr<KestaDragSnapper> KestaDragSnapper::create() {
    return std::shared_ptr<KestaDragSnapper>(new KestaDragSnapper());
}

void KestaDragSnapper::startDragMonitors() {
    platform::assertMainThread();
    if (!monitors.empty()) return;
    std::weak_ptr<KestaDragSnapper> weak = weak_from_this();
    auto monitor = platform::addGlobalMonitor(monitorMask, [weak](const platform::Event& event) {
        platform::assertMainThread();
        if (auto self = weak.lock()) self->handleEvent(event.type, event.modifierFlags);
    });
    if (monitor) monitors.push_back(std::move(monitor));
    if (auto e = engine.lock()) e->refreshReport();
}

void KestaDragSnapper::stop() {
    platform::assertMainThread();
    for (auto& monitor : monitors) monitor->remove();
    monitors.clear();
    drag.reset();
    pressedAt.reset();
    preview->hidePreview();
    if (auto e = engine.lock()) e->refreshReport();
}

void KestaDragSnapper::dropSimulatedDrag() {
    platform::assertMainThread();
    if (!drag || !drag->simulated) return;
    drag.reset();
    preview->hidePreview();
}

void KestaDragSnapper::handleEvent(platform::EventType type, std::uint64_t modifierFlags) {
    platform::assertMainThread();
    if (drag && drag->simulated) return;
    switch (type) {
        case platform::EventType::leftMouseDown:
            ++counters.presses;
            pressedAt = platform::mouseLocation();
            drag.reset();
            break;
        case platform::EventType::leftMouseDragged: mouseDragged(modifierFlags); break;
        case platform::EventType::leftMouseUp:
            mouseUp(modifierFlags, platform::mouseLocation());
            break;
        default: break;
    }
}

void KestaDragSnapper::mouseDragged(std::uint64_t modifierFlags) {
    platform::assertMainThread();
    auto e = engine.lock();
    const auto height = flipHeight();
    if (!e || !height) return;
    if (!drag) {
        if (!pressedAt) return;
        const platform::Point press = *pressedAt;
        pressedAt.reset();
        ++counters.lookups;
        auto window = topWindowAt(SnapGeometry::flippedPoint(press, *height));
        if (!window || !isOtherAppProcess(window->pid)) return;
        if (auto app = platform::Workspace::runningApplication(window->pid);
            app && isIgnored(e->preferences(), app->bundleIdentifier))
            return;
        const platform::Rect frame = SnapGeometry::flipped(window->bounds, *height);
        Drag d;
        d.key = WindowKey{window->pid, window->windowID};
        d.initial = frame;
        d.frame = frame;
        d.pointer = platform::mouseLocation();
        drag = std::move(d);
        return;
    }
    auto bounds = serverBounds(drag->key.windowID);
    if (!bounds) return;
    ++counters.boundsReads;
    chooseSnapArea(modifierFlags, SnapGeometry::flipped(*bounds, *height),
                   platform::mouseLocation());
}

void KestaDragSnapper::chooseSnapArea(std::uint64_t modifierFlags, const platform::Rect& frame,
                                      platform::Point pointer) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!drag || !e) return;
    drag->frame = frame;
    drag->pointer = pointer;
    if (!drag->moving) {
        const platform::Rect& initial = drag->initial;
        const bool moved = std::abs(frame.minX() - initial.minX()) > 1 ||
                           std::abs(frame.maxY() - initial.maxY()) > 1;
        if (!moved) return;
        const bool sameSize = within1(frame.width(), initial.width()) &&
                              within1(frame.height(), initial.height());
        if (!sameSize && unchangedEdgeCount(frame, initial) > 1) {
            // The user is resizing the window by one of its edges, not moving it.
            e->history().forgetLastAction(drag->key.windowID);
            drag.reset();
            return;
        }
        drag->moving = true;
        drag->screens = e->snapScreens().screens;
        ++counters.drags;
        if (auto r = e->history().unsnapRect(drag->key.windowID, pointer, drag->initial, frame)) {
            unsnapWindow(drag->key, *r);
            drag->unsnapped = *r;
            drag->frame = *r;
            ++counters.unsnaps;
        }
    }

    const KestaPreferences& prefs = e->preferences();
    const bool skip = skipKeyHeld(prefs.skipKey(), modifierFlags);
    if (!prefs.snapAreasOn() || skip) {
        if (skip) ++counters.skipped;
        drag->area.reset();
        drag->result.reset();
        preview->hidePreview();
        return;
    }

    auto area = SnapAreas::area(pointer, drag->screens, prefs.landscapeAreas(),
                                prefs.portraitAreas(), drag->area, SnapMargins::defaultMargins);
    if (!area) {
        if (drag->area) {
            drag->area.reset();
            drag->result.reset();
            preview->hidePreview();
        }
        return;
    }
    if (area == drag->area) return;
    drag->area = area;
    std::optional<SizeLimits> limits;
    if (auto it = e->limits().find(drag->key.windowID); it != e->limits().end())
        limits = it->second;
    drag->result = SnapCalculator::calculateWithoutHistory(
        area->action, drag->screens, area->screenIndex, limits, true, prefs.repeatMode(),
        drag->frame, prefs.gap(), KestaSnapEngine::almostMaximizeShare,
        KestaSnapEngine::sizeStep);
    if (!drag->result) {
        preview->hidePreview();
        return;
    }
    preview->showPreview(std::string(drag->result->title()), prefs.showsLabel(),
                         drag->result->rect);
}

void KestaDragSnapper::unsnapWindow(const WindowKey& key, const platform::Rect& rect) {
    platform::assertMainThread();
    auto e = engine.lock();
    const auto height = flipHeight();
    if (!e || !height) return;
    auto app = platform::Workspace::runningApplication(key.pid);
    if (!app) return;
    auto connection = e->connectionFor(*app);
    if (!connection) return;
    const platform::Rect topLeft = SnapGeometry::flipped(rect, *height);
    PendingWrite write;
    write.position = topLeft.origin;
    write.size = topLeft.size;
    connection->enqueueWrite(key.windowID, write);
    e->appendLog("unsnap " + std::to_string(key.windowID) + " to its size from before, " +
                 std::to_string(static_cast<long long>(rect.width())) + "\u00d7" +
                 std::to_string(static_cast<long long>(rect.height())));
}

void KestaDragSnapper::mouseUp(std::uint64_t modifierFlags, platform::Point pointer) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (e && drag) {
        if (drag->moving) {
            if (drag->area) drop(*e);
        } else if (!drag->simulated) {
            // A release can come before any dragged event showed the window moving.
            const auto height = flipHeight();
            auto bounds = serverBounds(drag->key.windowID);
            if (height && bounds) {
                chooseSnapArea(modifierFlags, SnapGeometry::flipped(*bounds, *height), pointer);
                if (drag && drag->moving && drag->area) drop(*e);
            }
        }
    }
    drag.reset();
    pressedAt.reset();
    preview->hidePreview();
}

void KestaDragSnapper::drop(KestaSnapEngine& e) {
    const WindowAction action = drag->area->action;
    const int screenIndex = drag->area->screenIndex;
    const WindowKey key = drag->key;
    const std::string name(action.rawValue());
    ++counters.drops;
    if (!e.isActive()) {
        e.appendLog(name + ": not listening");
        return;
    }
    auto app = platform::Workspace::runningApplication(key.pid);
    if (!app) return;
    if (isIgnored(e.preferences(), app->bundleIdentifier)) {
        e.appendLog(name + ": ignored app");
        return;
    }
    auto connection = e.connectionFor(*app);
    if (!connection) {
        e.appendLog(name + ": pid " + std::to_string(key.pid) + " may not be moved");
        return;
    }
    std::weak_ptr<KestaSnapEngine> weak = e.weak_from_this();
    connection->readWindow(key.windowID, [weak, action, connection,
                                          screenIndex](std::optional<WindowSnapshot> snapshot) {
        if (auto engine = weak.lock())
            engine->moveOnMain(std::move(snapshot), action, connection,
                               KestaSnapEngine::Source::drag, screenIndex);
    });
}

void KestaDragSnapper::beginSimulatedDrag(const WindowKey& key, const platform::Rect& frame,
                                          platform::Point pointer) {
    platform::assertMainThread();
    const auto height = flipHeight();
    if (!height) return;
    pressedAt.reset();
    preview->hidePreview();
    ++counters.presses;
    Drag d;
    d.key = key;
    d.initial = SnapGeometry::flipped(frame, *height);
    d.frame = d.initial;
    d.pointer = SnapGeometry::flippedPoint(pointer, *height);
    d.simulated = true;
    drag = std::move(d);
}

std::optional<platform::Rect> KestaDragSnapper::moveSimulatedDrag(std::uint64_t modifierFlags,
                                                                  platform::Point pointer) {
    platform::assertMainThread();
    auto e = engine.lock();
    const auto height = flipHeight();
    if (!e || !drag || !drag->simulated || !height) return std::nullopt;
    auto app = platform::Workspace::runningApplication(drag->key.pid);
    if (!app) return std::nullopt;
    auto connection = e->connectionFor(*app);
    if (!connection) return std::nullopt;
    const platform::Point p = SnapGeometry::flippedPoint(pointer, *height);
    platform::Rect next = drag->frame;
    next.origin = {std::round(drag->frame.minX() + p.x - drag->pointer.x),
                   std::round(drag->frame.minY() + p.y - drag->pointer.y)};
    PendingWrite write;
    write.position = SnapGeometry::flipped(next, *height).origin;
    connection->enqueueWrite(drag->key.windowID, write);
    drag->pointer = p;
    chooseSnapArea(modifierFlags, next, p);
    if (!drag) return std::nullopt;
    return SnapGeometry::flipped(drag->frame, *height);
}

}  // namespace kesta
