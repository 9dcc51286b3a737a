#include "gestures/controllers/move_from_anywhere.h"

#include <string>

#include "app_model/kesta_preferences.h"
#include "desktop/window_server_window.h"
#include "engine/snap_engine.h"
#include "engine/window_rules.h"
#include "gestures/controllers/drag_snapper.h"
#include "platform/dispatch.h"
#include "platform/thread.h"
#include "platform/workspace.h"

namespace kesta {

namespace {

// The window a gesture may start on: the front-most window of another application under
// the pointer, unless that application is ignored. Runs on the tap thread, under the tap's
// lock; takes the ignored-apps lock inside it.
std::optional<AnywhereHit> windowUnder(platform::Point pointer) {
    auto window = topWindowAt(pointer);
    if (!window || !isOtherAppProcess(window->pid)) return std::nullopt;
    auto app = platform::Workspace::runningApplication(window->pid);
    if (app && app->bundleIdentifier && IgnoredApps::shared().contains(*app->bundleIdentifier))
        return std::nullopt;
    return AnywhereHit{WindowKey{window->pid, window->windowID}, window->bounds};
}

std::string whole(platform::Point p) {
    return std::to_string(static_cast<long long>(p.x)) + "," +
           std::to_string(static_cast<long long>(p.y));
}

KestaDragSnapper* snapperOf(KestaSnapEngine& e) {
    return dynamic_cast<KestaDragSnapper*>(&e.drags());
}

std::shared_ptr<AXAppConnection> connectionOf(KestaSnapEngine& e, std::int32_t pid) {
    auto app = platform::Workspace::runningApplication(pid);
    if (!app) return nullptr;
    return e.connectionFor(*app);
}

}  // namespace

IgnoredApps& IgnoredApps::shared() {
    static IgnoredApps apps;
    return apps;
}

void IgnoredApps::replace(const std::vector<std::string>& bundleIDs) {
    std::set<std::string, std::less<>> next(bundleIDs.begin(), bundleIDs.end());
    std::lock_guard<platform::Lock> g(lock);
    ids = std::move(next);
}

bool IgnoredApps::contains(std::string_view bundleID) {
    std::lock_guard<platform::Lock> g(lock);
    return ids.find(bundleID) != ids.end();
}

std::weak_ptr<KestaAnywhere>& KestaAnywhere::current() {
    static std::weak_ptr<KestaAnywhere> instance;
    return instance;
}

std::shared_ptr<KestaAnywhere> KestaAnywhere::create() {
    auto made = std::shared_ptr<KestaAnywhere>(new KestaAnywhere());
    current() = made;
    return made;
}

KestaEventTap& KestaAnywhere::tap() {
    platform::assertMainThread();
    if (!tap_) {
        tap_ = std::make_unique<KestaEventTap>(windowUnder, [](const AnywhereDelivery& delivery) {
            platform::mainQueue().async([delivery] {
                if (auto self = current().lock()) self->handle(delivery);
            });
        });
    }
    return *tap_;
}

bool KestaAnywhere::tapIsListening() {
    return tap_ && tap_->isListening();
}

void KestaAnywhere::configure(bool isOn, KeyModifiers modifiers, bool isActive,
                              const std::vector<std::string>& ignoredApps) {
    platform::assertMainThread();
    IgnoredApps::shared().replace(ignoredApps);
    KestaEventTap& t = tap();
    {
        std::lock_guard<platform::Lock> g(t.lock);
        t.gate.settings = AnywhereSettings{isOn, modifiers};
    }
    if (isOn && isActive) {
        t.startTapThread();
    } else {
        t.stop();
        cancelGesture();
    }
}

void KestaAnywhere::cancelGesture() {
    platform::assertMainThread();
    if (!gesture) return;
    if (gesture->kind == AnywhereKind::move) {
        if (auto e = engine.lock()) e->drags().dropSimulatedDrag();
    }
    gesture.reset();
}

void KestaAnywhere::handle(const AnywhereDelivery& delivery) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!e) return;
    if (const auto* began = std::get_if<AnywhereDelivery::Began>(&delivery.value)) {
        cancelGesture();
        if (e->animator().isAnimating()) e->animator().finishAll(KestaAnimator::Cancelled::yes);
        ++counters.began;
        Gesture g{began->kind,  began->hit,   began->pointer, began->pointer, std::nullopt,
                  ResizeCorner::bottomRight, false, std::nullopt, 0};
        g.token = ++lastToken_;
        gesture = g;
        lastFrame.reset();
        const std::uint32_t windowID = began->hit.key.windowID;
        e->appendLog("anywhere: " + std::string(began->kind.rawValue()) + " " +
                     std::to_string(windowID) + " from " + whole(began->pointer));
        auto connection = connectionOf(*e, began->hit.key.pid);
        if (!connection) {
            gesture->refused = true;
            return;
        }
        const std::uint64_t token = g.token;
        connection->readWindow(windowID, [token](std::optional<WindowSnapshot> snapshot) {
            platform::mainQueue().async([token, snapshot] {
                if (auto self = current().lock()) self->windowRead(token, snapshot);
            });
        });
    } else if (const auto* moved = std::get_if<AnywhereDelivery::Moved>(&delivery.value)) {
        std::pair<platform::Point, KeyModifiers> newest{moved->pointer, moved->modifiers};
        {
            KestaEventTap& t = tap();
            std::lock_guard<platform::Lock> g(t.lock);
            if (t.pendingMove) newest = *t.pendingMove;
            t.pendingMove.reset();
            t.moveQueued = false;
        }
        gestureMoved(newest.second, newest.first);
    } else if (const auto* ended = std::get_if<AnywhereDelivery::Ended>(&delivery.value)) {
        if (!gesture) return;
        if (!gesture->frame && !gesture->refused) {
            gesture->ended = std::make_pair(ended->pointer, ended->modifiers);
            return;
        }
        gestureEnded(ended->modifiers, ended->pointer);
    }
}

void KestaAnywhere::windowRead(std::uint64_t token, std::optional<WindowSnapshot> snapshot) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!gesture || gesture->token != token || !e) return;
    const auto remembered = gesture->ended;
    bool refused = !snapshot || !snapshot->frame;
    if (!refused) {
        WindowTraits traits;
        traits.role = snapshot->role;
        traits.subrole = snapshot->subrole;
        traits.positionSettable = snapshot->positionSettable;
        traits.sizeSettable = snapshot->sizeSettable;
        traits.isMinimized = snapshot->isMinimized;
        traits.isFullScreen = snapshot->isFullScreen;
        refused = WindowRules::windowRefusal(traits).has_value();
    }
    if (refused) {
        gesture->refused = true;
        e->appendLog("anywhere: " + std::to_string(gesture->hit.key.windowID) +
                     " is a window that stays where it is");
        if (remembered) gestureEnded(remembered->second, remembered->first);
        return;
    }
    const platform::Rect frame = *snapshot->frame;
    gesture->frame = frame;
    gesture->corner = AnywhereGeometry::corner(gesture->start, frame);
    lastFrame = frame;
    if (gesture->kind == AnywhereKind::move) {
        if (auto* snapper = snapperOf(*e))
            snapper->beginSimulatedDrag(gesture->hit.key, frame, gesture->start);
    }
    if (gesture->last != gesture->start) {
        // The pointer went on while the read was out: catch up at once.
        const platform::Point latest = gesture->last;
        gesture->last = gesture->start;
        gestureMoved(remembered ? remembered->second : KeyModifiers{}, latest);
    }
    if (remembered) gestureEnded(remembered->second, remembered->first);
}

void KestaAnywhere::gestureMoved(KeyModifiers modifiers, platform::Point pointer) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!gesture || !e || pointer == gesture->last) return;
    gesture->last = pointer;
    if (!gesture->frame || gesture->refused) return;
    if (gesture->kind == AnywhereKind::resize) {
        ++counters.resizes;
        const platform::Rect next = AnywhereGeometry::resized(
            *gesture->frame, gesture->corner, pointer.x - gesture->start.x,
            pointer.y - gesture->start.y, AnywhereGeometry::minimumSize);
        lastFrame = next;
        auto connection = connectionOf(*e, gesture->hit.key.pid);
        if (!connection) return;
        PendingWrite write;
        write.position = next.origin;
        write.size = next.size;
        connection->enqueueWrite(gesture->hit.key.windowID, write);
        return;
    }
    ++counters.moves;
    // Keys held beyond the feature's own set reach the snapper, so its skip key works.
    const KeyModifiers extra = modifiers - e->preferences().anywhere().modifiers;
    auto* snapper = snapperOf(*e);
    lastFrame = snapper ? snapper->moveSimulatedDrag(eventFlagsOf(extra), pointer) : std::nullopt;
}

void KestaAnywhere::gestureEnded(KeyModifiers modifiers, platform::Point pointer) {
    platform::assertMainThread();
    auto e = engine.lock();
    if (!gesture || !e) return;
    gestureMoved(modifiers, pointer);
    ++counters.ended;
    const Gesture g = *gesture;
    if (!g.refused) {
        if (g.kind == AnywhereKind::resize) {
            e->history().forgetLastAction(g.hit.key.windowID);
        } else if (auto* snapper = snapperOf(*e); snapper && snapper->drag &&
                                                   snapper->drag->simulated) {
            const KeyModifiers extra = modifiers - e->preferences().anywhere().modifiers;
            const long drops = snapper->counters.drops;
            snapper->mouseUp(eventFlagsOf(extra), snapper->drag->pointer);
            if (snapper->counters.drops > drops) ++counters.snapped;
        }
    }
    e->appendLog("anywhere: " + std::string(g.kind.rawValue()) + " " +
                 std::to_string(g.hit.key.windowID) + " let go at " + whole(pointer));
    gesture.reset();
}

}  // namespace kesta
