#pragma once
// Locks, counting semaphores and one-time values.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

using Lock = std::mutex;
using RecursiveLock = std::recursive_mutex;

// A counting semaphore. Timed waits follow the platform clock (virtual in tests).
class Semaphore {
public:
    explicit Semaphore(long initial = 0) : count_(initial) {}
    void signal();
    void wait();
    // True when acquired, false when `seconds` passed on the platform clock first.
    bool waitFor(double seconds);
    // The same with an absolute media-time deadline.
    bool waitUntil(double deadline);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    long count_;
};

// A value made exactly once, on first use, even when many threads ask at once.
template <class T>
class OnceValue {
public:
    template <class Factory>
    T& get(Factory&& make) {
        std::call_once(flag_, [&] { value_ = std::make_unique<T>(make()); });
        return *value_;
    }

private:
    std::once_flag flag_;
    std::unique_ptr<T> value_;
};

}  // namespace platform
