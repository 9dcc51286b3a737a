#pragma once
// The global queues and concurrent iteration.
//
// A global queue runs blocks on a pool of worker threads of its quality of service,
// several at once: a block that waits (a child process, a read) never holds up the
// others. Blocks start in the order they were queued; nothing orders their ends. A
// worker is added when every worker is busy, so a queued block never waits behind a
// running one. The pools live as long as the process. Any thread.
//
// concurrentPerform runs `body(0)` … `body(iterations - 1)` on worker threads of its
// own, at most `maxConcurrent` at once, and returns when every round has ended. Rounds
// share nothing through it: a caller that wants results in order keeps one slot per
// round.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace platform {

class GlobalQueue {
  public:
    // The process's queues of utility and user-initiated quality of service.
    static GlobalQueue& utility();
    static GlobalQueue& userInitiated();
    static GlobalQueue& forQoS(QualityOfService qos);

    GlobalQueue(std::string label, QualityOfService qos);
    // Ends the workers once the blocks queued so far have run, and joins them.
    ~GlobalQueue();
    GlobalQueue(const GlobalQueue&) = delete;
    GlobalQueue& operator=(const GlobalQueue&) = delete;

    void async(std::function<void()> block);
    // Blocks until nothing is queued and no block runs (tests wait on it).
    void waitUntilIdle();

    const std::string& label() const { return label_; }
    QualityOfService qos() const { return qos_; }
    std::size_t workerCount() const;

  private:
    void work();

    std::string label_;
    QualityOfService qos_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Guarded by lock_.
    std::deque<std::function<void()>> blocks_;
    std::vector<std::unique_ptr<Thread>> workers_;
    std::size_t waiting_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body,
                       std::size_t maxConcurrent = 6);

}  // namespace platform
