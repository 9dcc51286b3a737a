#include "platform/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

namespace platform {
namespace {

TEST(DispatchTest, WorkItemRunsOnceAtItsDeadlineNotBefore) {
    int runs = 0;
    auto item = WorkItem::make([&] { ++runs; });
    mainQueue().asyncAfter(0.3, item);
    RunLoop::main().advance(0.29);
    EXPECT_EQ(runs, 0);
    RunLoop::main().advance(0.01);
    EXPECT_EQ(runs, 1);
    RunLoop::main().advance(5);
    EXPECT_EQ(runs, 1);
}

TEST(DispatchTest, CancelledWorkItemNeverRuns) {
    int runs = 0;
    auto later = WorkItem::make([&] { ++runs; });
    auto now = WorkItem::make([&] { ++runs; });
    mainQueue().asyncAfter(0.3, later);
    mainQueue().async(now);
    later->cancel();
    now->cancel();
    RunLoop::main().advance(1);
    EXPECT_EQ(runs, 0);
}

TEST(DispatchTest, SerialQueueRunsInOrderOnItsOwnNamedThread) {
    SerialQueue queue("app.quennorbask.test", QualityOfService::utility);
    std::vector<int> order;
    std::string name;
    QualityOfService qos = QualityOfService::background;
    for (int i = 0; i < 100; ++i) queue.async([&, i] { order.push_back(i); });
    queue.sync([&] {
        name = currentThreadName();
        qos = currentThreadQoS();
        EXPECT_TRUE(queue.isCurrent());
        EXPECT_FALSE(isMainThread());
    });
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(name, "app.quennorbask.test");
    EXPECT_EQ(qos, QualityOfService::utility);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchTest, SerialQueueAsyncAfterFollowsVirtualTime) {
    SerialQueue queue("app.quennorbask.later");
    std::atomic<int> runs{0};
    queue.asyncAfter(1.0, [&] { runs++; });
    RunLoop::main().advance(0.5);
    queue.runLoop().waitUntilIdle();
    EXPECT_EQ(runs.load(), 0);
    RunLoop::main().advance(0.5);
    queue.runLoop().waitUntilIdle();
    EXPECT_EQ(runs.load(), 1);
}

TEST(DispatchTest, SyncOnStoppedQueueReturnsWithoutRunning) {
    SerialQueue queue("app.quennorbask.stopped");
    queue.stop();
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(DispatchTest, WorkFromOtherThreadsReachesTheMainQueue) {
    SerialQueue queue("app.quennorbask.worker");
    std::vector<int> got;
    for (int i = 0; i < 10; ++i) queue.async([&, i] { mainQueue().async([&, i] { got.push_back(i); }); });
    queue.sync([] {});
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(DispatchTest, WallDeadlinesFollowTheVirtualWallClock) {
    std::vector<std::string> ran;
    double start = wallTime();
    mainQueue().asyncAt(start + 10, [&] { ran.push_back("advance"); });
    mainQueue().asyncAt(start + 3600, [&] { ran.push_back("jump"); });
    mainQueue().asyncAt(start - 5, [&] { ran.push_back("past"); });
    auto cancelled = WorkItem::make([&] { ran.push_back("cancelled"); });
    mainQueue().asyncAt(start + 5, cancelled);
    cancelled->cancel();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(ran, std::vector<std::string>{"past"});
    RunLoop::main().advance(9.5);
    EXPECT_EQ(ran.size(), 1u);
    RunLoop::main().advance(0.5);
    EXPECT_EQ(ran, (std::vector<std::string>{"past", "advance"}));
    // A change of the clock past a deadline fires it without media time passing.
    VirtualClock::setWallTime(start + 7200);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"past", "advance", "jump"}));
}

TEST(DispatchTest, RealWallDeadlineInThePastFiresAtOnce) {
    VirtualClock::uninstall();
    int ran = 0;
    mainQueue().asyncAt(wallTime() - 60, [&] { ++ran; });
    mainQueue().asyncAt(wallTime() + 3600, [&] { ran += 10; });
    for (int i = 0; i < 1000 && ran == 0; ++i) RunLoop::main().runUntilIdle();
    EXPECT_EQ(ran, 1);
    VirtualClock::install();
}

}  // namespace
}  // namespace platform
