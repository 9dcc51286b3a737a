#include "platform/notifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch.h"
#include "platform/run_loop.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {
namespace {

struct Seen {
    std::string observer;
    Notification notification;
    friend bool operator==(const Seen&, const Seen&) = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.observer << ": " << s.notification;
}

TEST(NotificationCenterTest, PostsReachMatchingObserversInRegistrationOrder) {
    NotificationCenter center;
    std::vector<Seen> seen;
    struct Observer {
        std::string label, name;
        std::optional<std::string> sender;
    };
    const std::vector<Observer> observers = {
        {"any", "", std::nullopt},
        {"ping", "ping", std::nullopt},
        {"ping from a", "ping", "a"},
        {"pong", "pong", std::nullopt},
    };
    for (const auto& o : observers) {
        center.addObserver(o.name, o.sender, DeliveryTarget::postingThread(),
                           [&seen, label = o.label](const Notification& n) {
                               seen.push_back({label, n});
                           });
    }
    const Notification pingA{"ping", "a", {{"n", PlistValue::integer(1)}}};
    const Notification pingB{"ping", "b", {}};
    const Notification anonymousPing{"ping", std::nullopt, {}};
    const Notification other{"other", "a", {}};
    struct Case {
        Notification post;
        std::vector<Seen> expected;
    };
    const std::vector<Case> cases = {
        {pingA, {{"any", pingA}, {"ping", pingA}, {"ping from a", pingA}}},
        {pingB, {{"any", pingB}, {"ping", pingB}}},
        {anonymousPing, {{"any", anonymousPing}, {"ping", anonymousPing}}},
        {other, {{"any", other}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.post);
        seen.clear();
        center.post(c.post);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(NotificationCenterTest, QueuedDeliveriesRunOnTheTargetInPostOrder) {
    NotificationCenter center;
    std::vector<std::string> onMain;
    center.addObserver("", std::nullopt, mainQueue(), [&](const Notification& n) {
        EXPECT_TRUE(isMainThread());
        onMain.push_back(n.name);
    });
    SerialQueue worker("app.quennorbask.test.worker");
    std::vector<std::string> onWorker;
    bool allOnWorker = true;
    center.addObserver("", std::nullopt, worker, [&](const Notification& n) {
        allOnWorker = allOnWorker && worker.isCurrent();
        onWorker.push_back(n.name);
    });

    center.post("first");
    center.post("second");
    EXPECT_TRUE(onMain.empty()) << "main-queue delivery waits for the main loop";
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(onMain, (std::vector<std::string>{"first", "second"}));

    worker.sync([] {});  // the worker has run everything queued before this
    EXPECT_EQ(onWorker, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(allOnWorker);
}

TEST(NotificationCenterTest, RemovedObserversHearNothingMore) {
    NotificationCenter center;
    std::vector<std::string> calls;
    NotificationToken self, victim, queued;
    // The first observer removes itself and the next one during one delivery.
    self = center.addObserver("tick", std::nullopt, {}, [&](const Notification&) {
        calls.push_back("self");
        center.removeObserver(self);
        center.removeObserver(victim);
    });
    victim = center.addObserver("tick", std::nullopt, {},
                                [&](const Notification&) { calls.push_back("victim"); });
    // Queued deliveries already on the loop are dropped once the observer is removed.
    queued = center.addObserver("tick", std::nullopt, mainQueue(),
                                [&](const Notification&) { calls.push_back("queued"); });
    // An observer added during a delivery first hears the next post.
    center.addObserver("tick", std::nullopt, {}, [&](const Notification&) {
        calls.push_back("adder");
        if (calls.size() == 2)
            center.addObserver("tick", std::nullopt, {},
                               [&](const Notification&) { calls.push_back("late"); });
    });

    center.post("tick");
    center.removeObserver(queued);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "adder"}));

    calls.clear();
    center.post("tick");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "late"}));
    EXPECT_EQ(center.observerCount(), 2u);

    center.removeObserver(self);  // already removed: nothing happens
    center.removeObserver(NotificationToken());
    EXPECT_EQ(center.observerCount(), 2u);
}

TEST(NotificationCenterTest, DeliveryToAStoppedQueueIsDropped) {
    NotificationCenter center;
    int calls = 0;
    {
        SerialQueue gone("app.quennorbask.test.gone");
        center.addObserver("x", std::nullopt, gone, [&](const Notification&) { ++calls; });
        gone.stop();
        center.post("x");
    }
    center.post("x");  // the queue's loop no longer exists
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenterTest, RemovalFromAnotherThreadWaitsForARunningDelivery) {
    NotificationCenter center;
    SerialQueue worker("app.quennorbask.test.deliveries");
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Semaphore entered, release, removing;
        std::atomic<bool> running{false};
        std::atomic<int> calls{0};
        auto token = center.addObserver("x", std::nullopt, worker, [&](const Notification&) {
            running = true;
            entered.signal();
            release.wait();
            calls++;
            running = false;
        });
        center.post("x");
        entered.wait();  // the handler runs on the worker now
        bool runningAfterRemoval = true;
        std::thread remover([&] {
            removing.signal();
            center.removeObserver(token);
            runningAfterRemoval = running.load();
        });
        removing.wait();
        release.signal();
        remover.join();
        EXPECT_FALSE(runningAfterRemoval) << "removeObserver returned while its handler ran";
        center.post("x");
        worker.sync([] {});
        EXPECT_EQ(calls.load(), 1);
    }
}

TEST(WorkspaceNotificationCenterTest, EachEventPostsItsName) {
    WorkspaceNotificationCenter center;
    std::vector<std::string> names;
    center.addObserver("", std::nullopt, {},
                       [&](const Notification& n) { names.push_back(n.name); });
    const WorkspaceApplication app{4242, "app.quennorbask.tessel", "Orrinvel Tessel"};
    center.postDidActivateApplication(app);
    center.postDidTerminateApplication(app);
    center.postWillSleep();
    center.postDidWake();
    center.postScreensDidSleep();
    center.postScreensDidWake();
    center.postSessionDidResignActive();
    center.postSessionDidBecomeActive();
    center.postActiveSpaceDidChange();
    const std::vector<std::string> expected = {
        std::string(NSWorkspaceDidActivateApplicationNotification),
        std::string(NSWorkspaceDidTerminateApplicationNotification),
        std::string(NSWorkspaceWillSleepNotification),
        std::string(NSWorkspaceDidWakeNotification),
        std::string(NSWorkspaceScreensDidSleepNotification),
        std::string(NSWorkspaceScreensDidWakeNotification),
        std::string(NSWorkspaceSessionDidResignActiveNotification),
        std::string(NSWorkspaceSessionDidBecomeActiveNotification),
        std::string(NSWorkspaceActiveSpaceDidChangeNotification),
    };
    EXPECT_EQ(names, expected);
}

TEST(WorkspaceNotificationCenterTest, TerminationCarriesTheApplication) {
    WorkspaceNotificationCenter center;
    std::vector<std::optional<WorkspaceApplication>> apps;
    center.addObserver(
        NSWorkspaceDidTerminateApplicationNotification, std::nullopt, mainQueue(),
        [&](const Notification& n) { apps.push_back(WorkspaceApplication::from(n)); });
    const WorkspaceApplication full{77, "com.example.editor", "Editor"};
    const WorkspaceApplication bare{78, std::nullopt, std::nullopt};
    center.postDidTerminateApplication(full);
    center.postDidTerminateApplication(bare);
    center.post(NSWorkspaceDidTerminateApplicationNotification);  // no application at all
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(apps, (std::vector<std::optional<WorkspaceApplication>>{full, bare, std::nullopt}));
}

TEST(WorkspaceNotificationCenterTest, ApplicationOfTheWrongShapeReadsAsNone) {
    struct Case {
        const char* label;
        PlistValue value;
        std::optional<WorkspaceApplication> expected;
    };
    const std::vector<Case> cases = {
        {"pid as text", PlistValue::dictionary({{"processIdentifier", PlistValue::string("77")}}),
         std::nullopt},
        {"not a dictionary", PlistValue::integer(77), std::nullopt},
        {"bundle identifier of the wrong kind",
         PlistValue::dictionary({{"processIdentifier", PlistValue::integer(77)},
                                 {"bundleIdentifier", PlistValue::boolean(true)}}),
         WorkspaceApplication{77, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WorkspaceApplication::fromPlist(c.value), c.expected);
    }
}

}  // namespace
}  // namespace platform
