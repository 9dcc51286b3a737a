#pragma once
// Queues of work: the main queue (the main run loop), labelled serial queues
// with one worker thread each, and cancellable work items.
//
// A queue runs its blocks one at a time in the order they were queued.
// Delayed blocks follow the platform clock (virtual in tests). Work queued on a
// serial queue after it was stopped or destroyed never runs.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {

// A block that can be cancelled before it runs; a cancelled item never runs.
class WorkItem {
public:
    static std::shared_ptr<WorkItem> make(std::function<void()> block);
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    // Runs the block unless cancelled.
    void perform();

private:
    explicit WorkItem(std::function<void()> block) : block_(std::move(block)) {}
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    void async(std::function<void()> block);
    void async(std::shared_ptr<WorkItem> item);
    // Runs `block` once `seconds` have passed on the platform clock.
    void asyncAfter(double seconds, std::function<void()> block);
    void asyncAfter(double seconds, std::shared_ptr<WorkItem> item);
    // Runs `block` once the wall clock reaches `wallDeadline` (seconds since 2001): at
    // once when it has passed, also after a suspend or a change of the clock. Under the
    // virtual clock it runs when advance or setWallTime passes the deadline.
    void asyncAt(double wallDeadline, std::function<void()> block);
    void asyncAt(double wallDeadline, std::shared_ptr<WorkItem> item);
    // Runs `block` on the queue and waits for it. Called on the queue itself it
    // runs the block in place rather than deadlock.
    void sync(const std::function<void()>& block);

    virtual bool isCurrent() const = 0;
    virtual RunLoop& runLoop() const = 0;
};

// The main thread's queue.
DispatchQueue& mainQueue();

// A labelled serial queue with its own worker thread and run loop.
class SerialQueue final : public DispatchQueue {
public:
    SerialQueue(std::string label, QualityOfService qos = QualityOfService::utility);
    // Stops the worker (queued work is dropped) and joins it.
    ~SerialQueue() override;

    const std::string& label() const { return label_; }
    QualityOfService qos() const { return qos_; }
    bool isCurrent() const override;
    RunLoop& runLoop() const override { return *loop_; }
    // Ends the worker; later work never runs.
    void stop();

private:
    std::string label_;
    QualityOfService qos_;
    std::shared_ptr<RunLoop> loop_;
    Semaphore started_;
    Thread thread_;
};

}  // namespace platform
