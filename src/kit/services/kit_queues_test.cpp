// The kit types that own a labelled queue: each instance makes its own serial utility
// queue with its owner's label, and a monitor's reads run there and come back to the
// main thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "kit/services/calendar_readers.h"
#include "kit/services/repositories_monitor.h"
#include "kit/services/shell_command_runner.h"
#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace orrinvel {
namespace {

using platform::RunLoop;

// Runs `block` on `queue` and waits for it; true when it ran there.
bool runsOn(platform::SerialQueue& queue) {
    bool current = false;
    std::thread::id worker;
    platform::Semaphore ran;
    queue.async([&] {
        current = queue.isCurrent();
        worker = std::this_thread::get_id();
        ran.signal();
    });
    ran.wait();
    return current && worker != std::this_thread::get_id();
}

// Two instances of an owner: each has its own queue, labelled for the owner, running its
// work on a thread of its own.
template <class Owner>
void expectOwnQueues(const std::string& label) {
    SCOPED_TRACE(label);
    Owner one, two;
    ASSERT_NE(&one.queue(), &two.queue());
    for (platform::SerialQueue* queue : {&one.queue(), &two.queue()}) {
        EXPECT_EQ(queue->label(), label);
        EXPECT_EQ(queue->qos(), platform::QualityOfService::utility);
        EXPECT_TRUE(runsOn(*queue));
    }
}

TEST(KitQueues, EachOwnerMakesItsOwnSerialUtilityQueueWithItsLabel) {
    expectOwnQueues<CalendarAgendaReader>("app.quennorbask.kit.calendar-agenda");
    expectOwnQueues<CalendarMonthReader>("app.quennorbask.kit.calendar-month");
    expectOwnQueues<RepositoriesMonitor>("app.quennorbask.git");
}

TEST(KitQueues, ACalendarReaderOpensNoStoreUntilItReads) {
    CalendarAgendaReader agenda;
    CalendarMonthReader month;
    EXPECT_FALSE(agenda.hasEventStore());
    EXPECT_FALSE(month.hasEventStore());
}

TEST(KitQueues, TheShellCommandRunnerReadsTheStartupFilesUnlessToldNot) {
    EXPECT_TRUE(ShellCommandRunner{}.readsStartupFiles);
    EXPECT_FALSE(ShellCommandRunner{.readsStartupFiles = false}.readsStartupFiles);
}

TEST(RepositoriesMonitor, ReadsRunOnItsQueueAndTheirResultsComeBackToTheMainThread) {
    RepositoriesMonitor monitor;
    monitor.core().setDemand("view.repositories", true);
    platform::Semaphore gate;
    bool onQueue = false;
    std::optional<int> shown;
    ASSERT_TRUE(monitor.core().read<int>(
        [&] {
            gate.wait();
            onQueue = monitor.queue().isCurrent();
            return 7;
        },
        [&](int value) {
            platform::assertMainThread();
            shown = value;
        }));
    // A second read while the first runs waits to follow it.
    EXPECT_FALSE(monitor.core().read<int>([] { return 8; }, [&](int value) { shown = value; }));
    EXPECT_TRUE(monitor.core().hasFollowUp());
    gate.signal();
    // Each round lets the queue finish what it holds and the main thread take it.
    platform::Semaphore drained;
    for (int round = 0; round < 3 && shown != 8; ++round) {
        monitor.queue().async([&] { drained.signal(); });
        drained.wait();
        RunLoop::main().runUntilIdle();
    }
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(shown, 8);
}

TEST(RepositoriesMonitor, AReadUnderWayWhenTheMonitorGoesNeverComesBack) {
    bool shown = false;
    platform::Semaphore started, gate;
    {
        RepositoriesMonitor monitor;
        monitor.core().setDemand("view.repositories", true);
        monitor.core().read<int>(
            [&] {
                started.signal();
                gate.wait();
                return 1;
            },
            [&](int) { shown = true; });
        started.wait();
        gate.signal();
        // The monitor goes with its read perhaps still running: its queue is joined.
    }
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace orrinvel
