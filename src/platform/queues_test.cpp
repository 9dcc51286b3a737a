#include "platform/queues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// A gate that blocks until opened; real threads meet on it, no time passes.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void pass() {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> g(m);
            open = true;
        }
        cv.notify_all();
    }
};

TEST(GlobalQueueTest, AWaitingBlockNeverHoldsUpTheNextOne) {
    GlobalQueue queue("test.global", QualityOfService::utility);
    Gate gate;
    std::atomic<int> done{0};
    queue.async([&] {
        gate.pass();  // opened only by the block queued after it
        done.fetch_add(1);
    });
    queue.async([&] {
        gate.release();
        done.fetch_add(1);
    });
    queue.waitUntilIdle();
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(queue.workerCount(), 2u);
    queue.async([&] { done.fetch_add(1); });
    queue.waitUntilIdle();
    EXPECT_EQ(done.load(), 3);
    EXPECT_LE(queue.workerCount(), 3u);
}

TEST(GlobalQueueTest, SharedQueuesCarryTheirQualityOfService) {
    QualityOfService seen{};
    GlobalQueue::utility().async([&] { seen = currentThreadQoS(); });
    GlobalQueue::utility().waitUntilIdle();
    EXPECT_EQ(seen, QualityOfService::utility);
    GlobalQueue::forQoS(QualityOfService::userInitiated).async([&] { seen = currentThreadQoS(); });
    GlobalQueue::userInitiated().waitUntilIdle();
    EXPECT_EQ(seen, QualityOfService::userInitiated);
}

TEST(ConcurrentPerformTest, RunsEveryRoundWithAtMostTheBoundAtOnce) {
    for (std::size_t n : {0u, 1u, 5u, 9u, 40u}) {
        SCOPED_TRACE(n);
        std::vector<std::size_t> slots(n, 0);
        std::atomic<int> inside{0}, most{0};
        concurrentPerform(n, [&](std::size_t i) {
            int now = inside.fetch_add(1) + 1;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            slots[i] = i * i;
            inside.fetch_sub(1);
        });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(slots[i], i * i);
        EXPECT_LE(most.load(), 6);
    }
}

TEST(ConcurrentPerformTest, SixRoundsRunAtTheSameTime) {
    // Each of the first six rounds waits until all six are inside: only six at once get there.
    std::mutex m;
    std::condition_variable cv;
    int inside = 0;
    concurrentPerform(6, [&](std::size_t) {
        std::unique_lock<std::mutex> g(m);
        ++inside;
        cv.notify_all();
        cv.wait(g, [&] { return inside == 6; });
    });
    EXPECT_EQ(inside, 6);
}

}  // namespace
}  // namespace platform
