#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {
namespace {

// A bound on waits that only a lost wake-up reaches.
constexpr double kLongEnough = 60;

// Loops on threads of their own, each running until stopped.
class Workers {
public:
    explicit Workers(int count) {
        for (int i = 0; i < count; ++i) {
            auto ready = std::make_shared<Semaphore>();
            auto slot = std::make_shared<std::shared_ptr<RunLoop>>();
            threads_.push_back(std::make_unique<Thread>("worker", QualityOfService::utility,
                                                        [ready, slot] {
                                                            *slot = RunLoop::currentShared();
                                                            ready->signal();
                                                            (*slot)->run();
                                                        }));
            threads_.back()->start();
            ready->wait();
            loops.push_back(*slot);
        }
        // Every worker asleep in its wait, so that each perform has to wake one.
        for (auto& loop : loops) loop->waitUntilIdle();
    }
    ~Workers() {
        for (auto& loop : loops) loop->stop();
        for (auto& thread : threads_) thread->join();
    }

    std::vector<std::shared_ptr<RunLoop>> loops;

private:
    std::vector<std::unique_ptr<Thread>> threads_;
};

// What the blocks of the workers left, in the order each worker ran them.
struct Seen {
    std::mutex m;
    std::vector<std::vector<int>> perLoop;
    Semaphore done;

    explicit Seen(int loops) : perLoop(static_cast<std::size_t>(loops)) {}
    void add(int loop, int value) {
        std::lock_guard<std::mutex> g(m);
        perLoop[static_cast<std::size_t>(loop)].push_back(value);
    }
};

TEST(RunLoopWakeBatchTest, EveryBlockOfABatchRunsInOrderOnceItEnds) {
    struct Case {
        const char* name;
        int loops;
        int nesting;  // batches inside one another
    };
    const Case cases[] = {
        {"one loop, woken by the batch's own thread", 1, 1},
        {"many loops, woken by the helper", 8, 1},
        {"nested batches end together", 8, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workers workers(c.loops);
        Seen seen(c.loops);
        constexpr int kPerLoop = 3;
        {
            std::vector<std::optional<RunLoop::WakeBatch>> batches(
                static_cast<std::size_t>(c.nesting));
            for (auto& b : batches) b.emplace();
            for (int i = 0; i < kPerLoop; ++i)
                for (int l = 0; l < c.loops; ++l)
                    EXPECT_TRUE(workers.loops[static_cast<std::size_t>(l)]->perform([&seen, l, i] {
                        seen.add(l, i);
                        if (i == kPerLoop - 1) seen.done.signal();
                    }));
            // Inner batches end first; only the outermost lets the wake-ups go.
            for (auto it = batches.rbegin(); it != batches.rend(); ++it) it->reset();
        }
        for (int l = 0; l < c.loops; ++l) ASSERT_TRUE(seen.done.waitFor(kLongEnough));
        for (const auto& order : seen.perLoop) EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    }
}

TEST(RunLoopWakeBatchTest, ALoopStoppedBeforeTheBatchEndsIsSkipped) {
    Workers workers(3);
    Seen seen(3);
    {
        RunLoop::WakeBatch batch;
        for (int l = 0; l < 3; ++l)
            workers.loops[static_cast<std::size_t>(l)]->perform([&seen, l] {
                seen.add(l, l);
                seen.done.signal();
            });
        // The stop drops the block queued on the first loop, and wakes it by itself.
        workers.loops[0]->stop();
    }
    ASSERT_TRUE(seen.done.waitFor(kLongEnough));
    ASSERT_TRUE(seen.done.waitFor(kLongEnough));
    EXPECT_TRUE(seen.perLoop[0].empty());
    EXPECT_EQ(seen.perLoop[1], std::vector<int>{1});
    EXPECT_EQ(seen.perLoop[2], std::vector<int>{2});
}

TEST(RunLoopWakeBatchTest, BatchesOfSeveralThreadsAtOnceLoseNoWakeUp) {
    constexpr int kLoops = 4, kPosters = 4, kRounds = 50;
    Workers workers(kLoops);
    std::mutex m;
    int ran = 0;
    Semaphore allRan;
    std::vector<std::unique_ptr<Thread>> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.push_back(std::make_unique<Thread>("poster", QualityOfService::utility, [&] {
            for (int round = 0; round < kRounds; ++round) {
                RunLoop::WakeBatch batch;
                for (auto& loop : workers.loops)
                    loop->perform([&] {
                        std::lock_guard<std::mutex> g(m);
                        if (++ran == kLoops * kPosters * kRounds) allRan.signal();
                    });
            }
        }));
        posters.back()->start();
    }
    for (auto& p : posters) p->join();
    ASSERT_TRUE(allRan.waitFor(kLongEnough));
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(ran, kLoops * kPosters * kRounds);
}

}  // namespace
}  // namespace platform
