#include "platform/run_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {
namespace {

// A loop running on a thread of its own, started before the constructor returns.
class LoopThread {
public:
    explicit LoopThread(const char* name = "worker")
        : thread_(name, QualityOfService::utility, [this] {
              loop_ = RunLoop::currentShared();
              ready_.signal();
              loop_->run();
          }) {
        thread_.start();
        ready_.wait();
    }
    const std::shared_ptr<RunLoop>& loop() const { return loop_; }
    void join() { thread_.join(); }

private:
    std::shared_ptr<RunLoop> loop_;
    Semaphore ready_;
    Thread thread_;
};

TEST(RunLoopTest, BlocksFromSeveralThreadsKeepEachThreadsOrder) {
    RunLoop& loop = RunLoop::main();
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) loop.perform([&, t, i] { seen[t].push_back(i); });
        });
    }
    for (auto& p : posters) p.join();
    loop.runUntilIdle();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(RunLoopTest, BlocksQueuedAtStopOrPostedAfterNeverRun) {
    std::atomic<int> ran{0};
    LoopThread worker;
    const std::shared_ptr<RunLoop>& loop = worker.loop();
    // The first block stops the loop; the one queued behind it must not run.
    loop->perform([&] {
        ran++;
        loop->stop();
    });
    loop->perform([&] { ran += 100; });
    worker.join();
    EXPECT_FALSE(loop->perform([&] { ran += 1000; }));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(loop->isStopped());
}

// Blocks queued together are taken together: those behind a block that stops the loop
// never run, and what they hold is let go of.
TEST(RunLoopTest, BlocksTakenWithOneThatStopsNeverRunAndAreReleased) {
    std::shared_ptr<RunLoop> loop;
    Semaphore ready, go;
    std::vector<std::string> ran;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    Thread worker("worker", QualityOfService::utility, [&] {
        loop = RunLoop::currentShared();
        ready.signal();
        go.wait();  // everything below is queued before the first pass
        loop->run();
    });
    worker.start();
    ready.wait();
    loop->perform([&] { ran.push_back("first"); });
    loop->perform([&] {
        ran.push_back("stops");
        loop->stop();
    });
    loop->perform([&ran, held] { ran.push_back("behind"); });
    held.reset();
    go.signal();
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "stops"}));
    EXPECT_TRUE(watch.expired());
}

TEST(RunLoopTest, RearmedTimerFiresOnceAtTheNewDate) {
    RunLoop& loop = RunLoop::main();
    std::vector<double> fired;
    auto timer = loop.addTimer(mediaTime() + 1.0, 0, [&](Timer&) { fired.push_back(mediaTime()); });
    const double start = mediaTime();
    timer->setFireDate(start + 2.5);
    loop.advance(2.0);
    EXPECT_TRUE(fired.empty());
    loop.advance(1.0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_DOUBLE_EQ(fired[0], start + 2.5);
    loop.advance(10);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, RepeatingTimerFiresAtEachIntervalUntilInvalidated) {
    RunLoop& loop = RunLoop::main();
    const double start = mediaTime();
    std::vector<double> fired;
    auto timer = loop.addTimer(start + 0.5, 0.5, [&](Timer& t) {
        fired.push_back(mediaTime() - start);
        if (fired.size() == 3) t.invalidate();
    }, 0.1);
    EXPECT_DOUBLE_EQ(timer->tolerance(), 0.1);
    loop.advance(5);
    EXPECT_EQ(fired, (std::vector<double>{0.5, 1.0, 1.5}));
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, RepeatingTimerSkipsMissedDates) {
    RunLoop& loop = RunLoop::main();
    const double start = mediaTime();
    int count = 0;
    auto timer = loop.addTimer(start + 1, 1, [&](Timer&) { ++count; });
    VirtualClock::advanceBy(3.5);  // nobody ran the loop meanwhile
    loop.runUntilIdle();
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(timer->fireDate(), start + 4);
}

TEST(RunLoopTest, TimersFireInDateOrderThenCreationOrder) {
    RunLoop& loop = RunLoop::main();
    const double t0 = mediaTime();
    std::vector<char> order;
    auto a = loop.addTimer(t0 + 2, 0, [&](Timer&) { order.push_back('a'); });
    auto b = loop.addTimer(t0 + 1, 0, [&](Timer&) { order.push_back('b'); });
    auto c = loop.addTimer(t0 + 1, 0, [&](Timer&) { order.push_back('c'); });
    loop.advance(3);
    EXPECT_EQ(order, (std::vector<char>{'b', 'c', 'a'}));
}

TEST(RunLoopTest, ModesFilterWhatRuns) {
    RunLoop& loop = RunLoop::main();
    std::vector<int> ran;
    loop.perform([&] { ran.push_back(1); }, RunLoopMode::defaultMode);
    loop.perform([&] { ran.push_back(2); }, RunLoopMode::commonModes);
    loop.perform([&] { ran.push_back(3); }, RunLoopMode::eventTracking);
    loop.runUntilIdle(RunLoopMode::eventTracking);
    EXPECT_EQ(ran, (std::vector<int>{2, 3}));
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
}

TEST(RunLoopTest, NestedRunsKeepPostOrder) {
    RunLoop& loop = RunLoop::main();
    std::vector<std::string> ran;
    const auto note = [&](std::string what, RunLoopMode mode) {
        loop.perform([&ran, what] { ran.push_back(what); }, mode);
    };
    struct Case {
        RunLoopMode nestedMode;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // The nested run admits the older block: it runs before the newer one.
        {RunLoopMode::defaultMode, {"outer", "older", "newer", "outer done", "after"}},
        {RunLoopMode::eventTracking, {"outer", "older", "newer", "outer done", "after"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nestedMode));
        ran.clear();
        loop.perform(
            [&] {
                ran.push_back("outer");
                note("newer", RunLoopMode::commonModes);
                loop.runUntilIdle(c.nestedMode);
                ran.push_back("outer done");
            },
            RunLoopMode::commonModes);
        note("older", RunLoopMode::commonModes);
        loop.runUntilIdle();
        note("after", RunLoopMode::commonModes);
        loop.runUntilIdle();
        EXPECT_EQ(ran, c.expected);
    }

    // A block the nested mode does not admit waits for the outer run.
    ran.clear();
    loop.perform([&] {
        note("tracking", RunLoopMode::eventTracking);
        loop.runUntilIdle(RunLoopMode::eventTracking);
    });
    note("default", RunLoopMode::defaultMode);
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "default"}));
}

TEST(RunLoopTest, WritableSourceRunsUntilRemoved) {
    RunLoop& loop = RunLoop::main();
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    // Fill the pipe: not writable until the reader takes something.
    char block[4096] = {};
    while (::write(fds[1], block, sizeof block) > 0) {
    }
    int calls = 0;
    std::unique_ptr<RunLoopSource> source;
    source = loop.addWritableSource(fds[1], [&] {
        ++calls;
        source.reset();  // nothing more to write
    });
    loop.runUntilIdle();
    EXPECT_EQ(calls, 0);
    while (::read(fds[0], block, sizeof block) > 0) {
    }
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source, nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(RunLoopTest, VirtualTimeFiresTimersOfOtherThreadsLoops) {
    std::atomic<int> fired{0};
    std::atomic<double> firedAt{0};
    LoopThread worker;
    const std::shared_ptr<RunLoop>& loop = worker.loop();
    const double start = mediaTime();
    loop->addTimer(start + 0.5, 0, [&](Timer&) {
        firedAt = mediaTime();
        fired++;
    });
    RunLoop::main().advance(0.4);
    loop->waitUntilIdle();
    EXPECT_EQ(fired.load(), 0);
    RunLoop::main().advance(0.2);
    loop->waitUntilIdle();
    EXPECT_EQ(fired.load(), 1);
    EXPECT_DOUBLE_EQ(firedAt.load(), start + 0.5);  // advance stopped at the timer's date
    loop->stop();
    worker.join();
}

// Stepping the virtual clock waits until the other loops' handlers due on the way have
// returned, so what they do happens at the time they fired for; a loop waiting in
// runUntil for a date on the virtual clock is woken once the clock passes it.
TEST(RunLoopTest, VirtualTimeWaitsForOtherLoopsHandlersAndDeadlines) {
    const double start = mediaTime();
    std::atomic<double> seenAt{0};
    std::atomic<double> returnedAt{0};
    Thread waiter("waiter", QualityOfService::utility, [&] {
        RunLoop::current().runUntil(start + 0.3);
        returnedAt = mediaTime();
    });
    LoopThread worker;
    const std::shared_ptr<RunLoop>& loop = worker.loop();
    loop->addTimer(start + 0.1, 0, [&](Timer&) {
        // Work that takes a while before the handler looks at the clock.
        volatile double sink = 0;
        for (int i = 0; i < 2'000'000; ++i) sink = sink + i;
        seenAt = mediaTime();
    });
    RunLoop::main().addTimer(start + 0.2, 0, [](Timer&) {});
    waiter.start();
    RunLoop::main().advance(0.5);
    waiter.join();
    EXPECT_DOUBLE_EQ(seenAt.load(), start + 0.1);
    EXPECT_GE(returnedAt.load(), start + 0.3);
    loop->stop();
    worker.join();
}

// A block another loop is still running when the main loop has run dry may set a timer
// inside the span being advanced over: advance() waits for the block, so the timer fires
// on time instead of never.
TEST(RunLoopTest, VirtualTimeWaitsForBlocksOfOtherLoopsBeforeTheNextStep) {
    const double start = mediaTime();
    std::atomic<double> firedAt{0};
    LoopThread worker;
    const std::shared_ptr<RunLoop>& loop = worker.loop();
    loop->perform([&] {
        // Work that takes a while before it sets its timer.
        volatile double sink = 0;
        for (int i = 0; i < 2'000'000; ++i) sink = sink + i;
        loop->addTimer(start + 0.03, 0, [&](Timer&) { firedAt = mediaTime(); });
    });
    RunLoop::main().advance(0.1);
    loop->waitUntilIdle();
    EXPECT_DOUBLE_EQ(firedAt.load(), start + 0.03);
    loop->stop();
    worker.join();
}

// A refused block stays with the caller, unrun.
TEST(RunLoopTest, PerformOrKeepLeavesARefusedBlockWithTheCaller) {
    LoopThread worker;
    const std::shared_ptr<RunLoop>& loop = worker.loop();
    int ran = 0;
    std::function<void()> block = [&] { ++ran; };
    ASSERT_TRUE(loop->performOrKeep(block));
    loop->perform([&] { loop->stop(); });
    worker.join();
    EXPECT_EQ(ran, 1);
    block = [&] { ran += 10; };
    EXPECT_FALSE(loop->performOrKeep(block));
    ASSERT_TRUE(block);
    block();
    EXPECT_EQ(ran, 11);
}

TEST(RunLoopTest, SourceRunsWhenDescriptorIsReadable) {
    RunLoop& loop = RunLoop::main();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    auto source = loop.addSource(fds[0], [&] {
        char buf[16];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, size_t(n));
    });
    loop.runUntilIdle();
    EXPECT_EQ(got, "");
    ASSERT_EQ(::write(fds[1], "hi", 2), 2);
    loop.runUntilIdle();
    EXPECT_EQ(got, "hi");
    source->remove();
    ASSERT_EQ(::write(fds[1], "!", 1), 1);
    loop.runUntilIdle();
    EXPECT_EQ(got, "hi");
    ::close(fds[0]);
    ::close(fds[1]);
}

// A loop that watches nothing sleeps without polling; a source added to it from another
// thread while it sleeps must still be watched, on either clock.
TEST(RunLoopTest, SourceAddedWhileTheLoopSleepsIsServed) {
    for (bool virtualClock : {false, true}) {
        SCOPED_TRACE(virtualClock);
        if (virtualClock)
            VirtualClock::install();
        else
            VirtualClock::uninstall();
        std::shared_ptr<RunLoop> loop;
        Semaphore ready, served;
        Thread thread("test.sleeper", QualityOfService::userInteractive, [&] {
            loop = RunLoop::currentShared();
            ready.signal();
            loop->run();
        });
        thread.start();
        ready.wait();
        loop->waitUntilIdle();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        auto source = loop->addSource(fds[0], [&] {
            char c;
            if (::read(fds[0], &c, 1) == 1) served.signal();
        });
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        served.wait();
        source->remove();
        loop->perform([l = loop.get()] { l->stop(); });
        thread.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }
    VirtualClock::uninstall();
}

// A wake asked for by the loop's own work, while it is awake, makes its next wait return
// at once: one pass more before the loop waits with nothing due.
TEST(RunLoopTest, AWakeUpFromTheLoopsOwnWorkIsNotLost) {
    for (bool virtualClock : {false, true}) {
        for (bool wake : {false, true}) {
            SCOPED_TRACE(testing::Message() << "virtual " << virtualClock << ", wake " << wake);
            if (virtualClock)
                VirtualClock::install();
            else
                VirtualClock::uninstall();
            LoopThread thread("test.waker");
            const std::shared_ptr<RunLoop>& loop = thread.loop();
            loop->waitUntilIdle();
            std::atomic<std::uint64_t> during{0};
            loop->perform([&, l = loop.get()] {
                if (wake) l->wakeUp();
                during = l->passCount();
            });
            loop->waitUntilIdle();
            // The pass that ran the block does not wait; the next one waits, or, woken,
            // returns at once and the one after it waits.
            EXPECT_EQ(loop->passCount() - during.load(), wake ? 2u : 1u);
            loop->perform([l = loop.get()] { l->stop(); });
            thread.join();
        }
    }
    VirtualClock::uninstall();
}

TEST(RunLoopTest, RunUntilReturnsAtTheDateOnTheRealClock) {
    VirtualClock::uninstall();
    RunLoop& loop = RunLoop::main();
    bool ran = false;
    loop.perform([&] { ran = true; });
    EXPECT_TRUE(loop.runUntil(mediaTime() + 0.01));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace platform
