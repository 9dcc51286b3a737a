#include "platform/sync.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/run_loop.h"

#include <optional>

namespace platform {

namespace {

// Wakes a timed waiter whenever virtual time moves.
class WaitObserver final : public ClockObserver {
public:
    WaitObserver(std::mutex& m, std::condition_variable& cv) : m_(m), cv_(cv) {
        VirtualClock::addObserver(this);
    }
    ~WaitObserver() { VirtualClock::removeObserver(this); }
    void clockDidChange() override {
        { std::lock_guard<std::mutex> g(m_); }
        cv_.notify_all();
    }

private:
    std::mutex& m_;
    std::condition_variable& cv_;
};

}  // namespace

void Semaphore::signal() {
    // Notify under the lock: a waiter may destroy the semaphore as soon as it wakes.
    std::lock_guard<std::mutex> g(mutex_);
    ++count_;
    cv_.notify_all();
}

void Semaphore::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return count_ > 0; });
    --count_;
}

bool Semaphore::waitFor(double seconds) { return waitUntil(mediaTime() + seconds); }

bool Semaphore::waitUntil(double deadline) {
    WaitObserver observer(mutex_, cv_);  // registered before the lock is taken
    std::optional<RunLoop::ParkedScope> parked;
    if (VirtualClock::isInstalled()) parked.emplace();
    std::unique_lock<std::mutex> lock(mutex_);
    while (count_ <= 0) {
        double left = deadline - mediaTime();
        if (left <= 0) return false;
        if (VirtualClock::isInstalled()) {
            cv_.wait(lock);
        } else {
            cv_.wait_for(lock, std::chrono::duration<double>(left));
        }
    }
    --count_;
    return true;
}

}  // namespace platform
