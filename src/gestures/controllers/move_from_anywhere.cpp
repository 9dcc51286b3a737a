#include "gestures/controllers/move_from_anywhere.h"

#include "engine/snap_engine.h"
#include "platform/thread.h"

namespace kesta {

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

std::shared_ptr<KestaAnywhere> KestaAnywhere::create() {
    return std::shared_ptr<KestaAnywhere>(new KestaAnywhere());
}

KestaEventTap& KestaAnywhere::tap() {
    platform::assertMainThread();
    if (!tap_) {
        // The window check and the hand-offs of gestures come with move from anywhere
        // itself; until then the tap finds no window and hands nothing over.
        tap_ = std::make_unique<KestaEventTap>(
            [](platform::Point) -> std::optional<AnywhereHit> { return std::nullopt; },
            [](const AnywhereDelivery&) {});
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

}  // namespace kesta
