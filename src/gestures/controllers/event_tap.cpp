#include "gestures/controllers/event_tap.h"

#include <mutex>

namespace kesta {

KestaEventTap::KestaEventTap(HitTest hitTest, Deliver deliver)
    : hitTest(std::move(hitTest)), deliver(std::move(deliver)) {}

KestaEventTap::~KestaEventTap() {
    stop();
}

bool KestaEventTap::isListening() {
    std::lock_guard<platform::Lock> g(lock);
    return tap != nullptr;
}

bool KestaEventTap::startTapThread() {
    platform::assertMainThread();
    if (isListening()) return true;
    // A thread whose run loop ended on its own is gone already; join what is left of it.
    if (thread_) thread_->join();
    platform::Semaphore made;
    bool result = false;
    thread_ =
        std::make_unique<platform::Thread>(threadName, platform::QualityOfService::userInteractive,
                                           [this, &made, &result] { runTapThread(made, result); });
    thread_->start();
    made.wait();
    return result;
}

void KestaEventTap::runTapThread(platform::Semaphore& made, bool& result) {
    auto created = platform::EventTap::create(
        eventMask, platform::EventTap::Kind::active,
        [this](const platform::Event& event) { return handleTapEvent(event); });
    if (!created) {
        made.signal();
        return;
    }
    auto loop = platform::RunLoop::currentShared();
    created->addToRunLoop(loop);
    created->setEnabled(true);
    platform::EventTap* mine = created.get();
    {
        std::lock_guard<platform::Lock> g(lock);
        tap = std::move(created);
        runLoop = loop;
    }
    result = true;
    made.signal();  // `made` and `result` belong to the waiting caller: not touched again
    loop->run();
    std::unique_ptr<platform::EventTap> left;
    {
        std::lock_guard<platform::Lock> g(lock);
        if (tap.get() == mine) {
            left = std::move(tap);
            runLoop.reset();
        }
    }
    if (left) left->invalidate();
}

void KestaEventTap::stop() {
    platform::assertMainThread();
    std::unique_ptr<platform::EventTap> stopped;
    std::shared_ptr<platform::RunLoop> loop;
    {
        std::lock_guard<platform::Lock> g(lock);
        gate.reset();
        stopped = std::move(tap);
        loop = std::move(runLoop);
    }
    if (stopped) {
        stopped->setEnabled(false);
        stopped->invalidate();
    }
    if (loop) loop->stop();
    if (thread_) {
        thread_->join();
        thread_.reset();
    }
}

std::optional<platform::Event> KestaEventTap::reenable(const platform::Event& notice) {
    std::lock_guard<platform::Lock> g(lock);
    if (tap) tap->setEnabled(true);
    ++stats.reenabled;
    return notice;
}

std::optional<platform::Event> KestaEventTap::handleTapEvent(const platform::Event& event) {
    using T = platform::EventType;
    std::optional<PointerButton> button;
    std::optional<PointerPhase> phase;
    switch (event.type) {
        case T::tapDisabledByTimeout:
        case T::tapDisabledByUserInput: return reenable(event);
        case T::leftMouseDown: button = PointerButton::left, phase = PointerPhase::down; break;
        case T::leftMouseUp: button = PointerButton::left, phase = PointerPhase::up; break;
        case T::leftMouseDragged: button = PointerButton::left, phase = PointerPhase::dragged; break;
        case T::rightMouseDown: button = PointerButton::right, phase = PointerPhase::down; break;
        case T::rightMouseUp: button = PointerButton::right, phase = PointerPhase::up; break;
        case T::rightMouseDragged:
            button = PointerButton::right, phase = PointerPhase::dragged;
            break;
        default: return event;
    }
    const KeyModifiers modifiers = modifiersOfEventFlags(event.modifierFlags);
    const platform::Point pointer = event.tapLocation;

    std::optional<AnywhereHit> hit;
    AnywhereGate::Decision decision;
    {
        std::lock_guard<platform::Lock> g(lock);
        ++stats.seen;
        // The window check runs under this lock; it takes the ignored-apps lock inside.
        decision = gate.handle(*phase, *button, modifiers, [&] {
            ++stats.lookups;
            hit = hitTest(pointer);
            return hit.has_value();
        });
        ++(decision.keep ? stats.kept : stats.passed);
    }
    if (decision.event) {
        switch (decision.event->kindOfEvent()) {
            case AnywhereEvent::Case::moved: {
                // While a hand-off waits, the newest position only replaces the pending one.
                bool send = false;
                {
                    std::lock_guard<platform::Lock> g(lock);
                    pendingMove = std::make_pair(pointer, modifiers);
                    send = !moveQueued;
                    moveQueued = true;
                }
                if (send) deliver(AnywhereDelivery{AnywhereDelivery::Moved{pointer, modifiers}});
                break;
            }
            case AnywhereEvent::Case::ended: {
                {
                    std::lock_guard<platform::Lock> g(lock);
                    pendingMove.reset();
                    moveQueued = false;
                }
                deliver(AnywhereDelivery{AnywhereDelivery::Ended{pointer, modifiers}});
                break;
            }
            case AnywhereEvent::Case::began:
                if (hit)
                    deliver(AnywhereDelivery{
                        AnywhereDelivery::Began{*decision.event->kind(), *hit, pointer}});
                break;
        }
    }
    if (decision.keep) return std::nullopt;
    return event;
}

KeyModifiers modifiersOfEventFlags(std::uint64_t flags) {
    namespace F = platform::EventModifierFlags;
    KeyModifiers m;
    if (flags & F::control) m.insert(KeyModifiers::control);
    if (flags & F::option) m.insert(KeyModifiers::option);
    if (flags & F::shift) m.insert(KeyModifiers::shift);
    if (flags & F::command) m.insert(KeyModifiers::command);
    return m;
}

std::uint64_t eventFlagsOf(KeyModifiers modifiers) {
    namespace F = platform::EventModifierFlags;
    std::uint64_t flags = 0;
    if (modifiers.contains(KeyModifiers::control)) flags |= F::control;
    if (modifiers.contains(KeyModifiers::option)) flags |= F::option;
    if (modifiers.contains(KeyModifiers::shift)) flags |= F::shift;
    if (modifiers.contains(KeyModifiers::command)) flags |= F::command;
    return flags;
}

}  // namespace kesta
