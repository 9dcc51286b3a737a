#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/thread.h"

namespace platform {
namespace {

struct Counted {
    static std::atomic<int> made;
    Counted() { made++; }
};
std::atomic<int> Counted::made{0};

TEST(OnceValueTest, RacingFirstUseMakesOneInstance) {
    OnceValue<Counted> once;
    std::vector<std::thread> threads;
    std::mutex m;
    std::set<Counted*> seen;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&] {
            Counted* c = &once.get([] { return Counted(); });
            std::lock_guard<std::mutex> g(m);
            seen.insert(c);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Counted::made.load(), 1);
}

TEST(SemaphoreTest, CountsSignals) {
    Semaphore s(2);
    s.wait();
    s.wait();
    EXPECT_FALSE(s.waitFor(0));
    s.signal();
    EXPECT_TRUE(s.waitFor(0));
}

TEST(SemaphoreTest, TimedWaitEndsWhenVirtualTimePassesTheTimeout) {
    Semaphore s;
    std::atomic<int> result{-1};
    const double deadline = mediaTime() + 1.0;
    std::thread waiter([&] { result = s.waitUntil(deadline) ? 1 : 0; });
    RunLoop::main().advance(0.5);
    EXPECT_EQ(result.load(), -1);
    RunLoop::main().advance(0.6);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(SemaphoreTest, SignalWakesATimedWaiter) {
    Semaphore s;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = s.waitFor(100) ? 1 : 0; });
    s.signal();
    waiter.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(ThreadTest, NamesAndJoin) {
    EXPECT_EQ(Thread::kernelName("Orrinvel Kesta · Finder (42)"), "Orrinvel Kesta ");
    std::string seen;
    char kernel[32] = {};
    Thread t("Orrinvel Kesta · Finder (42)", QualityOfService::userInteractive, [&] {
        seen = currentThreadName();
        pthread_getname_np(pthread_self(), kernel, sizeof kernel);
    });
    EXPECT_TRUE(isMainThread());
    t.start();
    t.join();
    EXPECT_EQ(seen, "Orrinvel Kesta · Finder (42)");
    EXPECT_STREQ(kernel, "Orrinvel Kesta ");
}

TEST(ThreadTest, ThreadCountFollowsLiveThreads) {
    Semaphore go, started;
    int during = 0;
    {
        Thread t("counted", QualityOfService::utility, [&] {
            started.signal();
            go.wait();
        });
        t.start();
        started.wait();
        during = processThreadCount();
        go.signal();
    }
    // Compared with the count while it ran: sanitizers may start helper threads lazily.
    EXPECT_EQ(processThreadCount(), during - 1);
}

}  // namespace
}  // namespace platform
