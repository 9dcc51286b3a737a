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

std::optional<platform::Event> KestaEventTap::handleTapEvent(const platform::Event& event) {
    // Gestures (the gate's decision, swallowing their events, the hand-offs) come with
    // move from anywhere itself; until then every event passes untouched.
    return event;
}

}  // namespace kesta
