#include "platform/queues.h"

#include <algorithm>
#include <atomic>

namespace platform {

GlobalQueue& GlobalQueue::utility() {
    static GlobalQueue queue("app.quennorbask.global.utility", QualityOfService::utility);
    return queue;
}

GlobalQueue& GlobalQueue::userInitiated() {
    static GlobalQueue queue("app.quennorbask.global.user-initiated",
                             QualityOfService::userInitiated);
    return queue;
}

GlobalQueue& GlobalQueue::forQoS(QualityOfService qos) {
    switch (qos) {
        case QualityOfService::userInteractive:
        case QualityOfService::userInitiated:
            return userInitiated();
        default:
            return utility();
    }
}

GlobalQueue::GlobalQueue(std::string label, QualityOfService qos)
    : label_(std::move(label)), qos_(qos) {}

GlobalQueue::~GlobalQueue() {
    std::vector<std::unique_ptr<Thread>> workers;
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (auto& w : workers) w->join();
}

void GlobalQueue::async(std::function<void()> block) {
    std::unique_ptr<Thread>* added = nullptr;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_) return;
        blocks_.push_back(std::move(block));
        // Every worker already has a block: one more worker, so this one starts now.
        if (waiting_ < blocks_.size()) {
            workers_.push_back(std::make_unique<Thread>(label_, qos_, [this] { work(); }));
            added = &workers_.back();
        }
        if (added) (*added)->start();
    }
    wake_.notify_one();
}

void GlobalQueue::work() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        ++waiting_;
        wake_.wait(g, [&] { return stopping_ || !blocks_.empty(); });
        --waiting_;
        if (blocks_.empty()) return;  // stopping with nothing left
        auto block = std::move(blocks_.front());
        blocks_.pop_front();
        ++running_;
        g.unlock();
        block();
        block = nullptr;  // release what it holds outside the lock
        g.lock();
        --running_;
        if (running_ == 0 && blocks_.empty()) idle_.notify_all();
    }
}

void GlobalQueue::waitUntilIdle() {
    std::unique_lock<std::mutex> g(lock_);
    idle_.wait(g, [&] { return running_ == 0 && blocks_.empty(); });
}

std::size_t GlobalQueue::workerCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return workers_.size();
}

void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body,
                       std::size_t maxConcurrent) {
    if (iterations == 0) return;
    std::size_t count = std::min(iterations, std::max<std::size_t>(1, maxConcurrent));
    std::atomic<std::size_t> next{0};
    std::vector<std::unique_ptr<Thread>> threads;
    threads.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        threads.push_back(
            std::make_unique<Thread>("app.quennorbask.concurrent", currentThreadQoS(), [&] {
                for (std::size_t i = next.fetch_add(1); i < iterations; i = next.fetch_add(1))
                    body(i);
            }));
        threads.back()->start();
    }
    for (auto& t : threads) t->join();
}

}  // namespace platform
