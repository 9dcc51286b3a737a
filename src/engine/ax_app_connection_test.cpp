#include "engine/ax_app_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_test_support.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kesta {
namespace {

using platform::AXError;
using platform::Rect;
using platform::RunLoop;
using platform::WindowID;
using platform::sim::SimApp;
using platform::sim::SimWindow;
using testing_support::connectionThreadCount;

class AXAppConnectionTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        editor =
            desktop->launch({.bundleIdentifier = "com.example.editor", .localizedName = "Editor"});
        back = desktop->addWindow({.pid = editor, .bounds = {100, 100, 800, 600}, .title = "Back"});
        front =
            desktop->addWindow({.pid = editor, .bounds = {200, 150, 700, 500}, .title = "Front"});
    }

    static WindowSnapshot standardSnapshot(WindowID id, const char* title, Rect frame) {
        return WindowSnapshot{id,   "AXWindow", "AXStandardWindow", title, frame, false, false,
                              true, true};
    }

    pid_t editor = 0;
    WindowID back = 0, front = 0;
};

TEST_F(AXAppConnectionTest, IsMadeOnlyForOtherApplications) {
    const pid_t copy = desktop->launch({.bundleIdentifier = "app.quennorbask.kesta"});
    const pid_t daemon = 4242;  // no running application has it
    struct Case {
        const char* name;
        pid_t pid;
        bool made;
    };
    const std::vector<Case> cases = {
        {"this program", desktop->ownPid(), false},
        {"pid 0", 0, false},
        {"negative pid", -7, false},
        {"another copy of this program", copy, false},
        {"another application", editor, true},
        {"a process without an application", daemon, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = AXAppConnection::create(c.pid, std::nullopt, "App", nullptr);
        EXPECT_EQ(connection != nullptr, c.made);
        if (connection) {
            EXPECT_EQ(connection->runLoop(), nullptr);  // not started
        }
    }
}

TEST_F(AXAppConnectionTest, KeepsTheEnhancedUserInterfaceOffOnlyForTheListedBrowsers) {
    EXPECT_EQ(AXAppConnection::enhancedUIKeptOff().size(), 12u);
    for (const auto& id : AXAppConnection::enhancedUIKeptOff()) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(AXAppConnection::create(editor, id, "Browser", nullptr)->restoresEnhancedUI());
    }
    EXPECT_TRUE(
        AXAppConnection::create(editor, std::nullopt, "App", nullptr)->restoresEnhancedUI());
    EXPECT_TRUE(AXAppConnection::create(editor, "com.apple.Safari", "Safari", nullptr)
                    ->restoresEnhancedUI());
    EXPECT_TRUE(AXAppConnection::create(editor, "com.google.chrome", "Chrome", nullptr)
                    ->restoresEnhancedUI());  // exact identifiers only
}

TEST_F(AXAppConnectionTest, GoesByTheApplicationsNameElseItsBundleIdentifierElseItsPid) {
    EXPECT_EQ(AXAppConnection::displayName("Editor", "com.example.editor", 12), "Editor");
    EXPECT_EQ(AXAppConnection::displayName(std::nullopt, "com.example.editor", 12),
              "com.example.editor");
    EXPECT_EQ(AXAppConnection::displayName(std::nullopt, std::nullopt, 12), "pid 12");
}

TEST_F(AXAppConnectionTest, RunsItsRequestsInOrderOnItsOwnNamedThread) {
    auto connection = connect(editor, "com.example.editor", "Editor");
    EXPECT_EQ(connection->threadName(),
              "Orrinvel Kesta \u00b7 Editor (" + std::to_string(editor) + ")");
    auto order = std::make_shared<std::vector<std::string>>();
    auto record = [order](std::string what) {
        return [order, what](auto&&...) {
            EXPECT_FALSE(platform::isMainThread());
            EXPECT_EQ(platform::currentThreadQoS(), platform::QualityOfService::userInteractive);
            order->push_back(what + " on " + platform::currentThreadName());
        };
    };
    connection->readFocusedWindow(record("focused"));
    connection->scanApp(record("scan"));
    connection->readWindow(back, record("window"));
    connection->runLoop()->waitUntilIdle();
    const std::string on = " on " + connection->threadName();
    EXPECT_EQ(*order, (std::vector<std::string>{"focused" + on, "scan" + on, "window" + on}));
}

TEST_F(AXAppConnectionTest, ReadsTheFocusedWindowElseTheFirstWindow) {
    auto connection = connect(editor);
    EXPECT_EQ(readFocused(*connection), standardSnapshot(front, "Front", {200, 150, 700, 500}));

    desktop->updateApp(editor, [](SimApp& a) { a.reportsFocusedWindow = false; });
    desktop->raiseWindow(back);
    EXPECT_EQ(readFocused(*connection), standardSnapshot(back, "Back", {100, 100, 800, 600}));
    EXPECT_EQ(connection->stats().reads, 2);
    EXPECT_EQ(connection->stats().unanswered, 0);

    // One multiple-attribute request per window, not seven reads.
    const auto messages = desktop->axMessages();
    const auto multiple = std::count_if(messages.begin(), messages.end(), [](const auto& m) {
        return m.kind == platform::sim::AXMessage::Kind::copyMultiple;
    });
    EXPECT_EQ(multiple, 2);
}

TEST_F(AXAppConnectionTest, AnApplicationWithoutWindowsAnswersNothingAndCountsUnanswered) {
    const pid_t empty = desktop->launch({.localizedName = "Empty"});
    auto connection = connect(empty);
    EXPECT_EQ(readFocused(*connection), std::nullopt);
    EXPECT_EQ(connection->stats().reads, 1);
    EXPECT_EQ(connection->stats().unanswered, 1);

    // Its window list answers "no value": an answered, empty scan.
    desktop->updateApp(empty, [](SimApp& a) { a.windowsError = AXError::noValue; });
    const AppScan s = scan(*connection);
    EXPECT_EQ(s, (AppScan{empty, {}, std::nullopt, true, 0}));
    EXPECT_EQ(connection->stats().unanswered, 1);
}

TEST_F(AXAppConnectionTest, ReadsEachAttributeOnItsOwnAndNeverFailsTheSnapshotForOne) {
    const WindowID odd = desktop->addWindow({.pid = editor,
                                             .bounds = {10, 20, 300, 200},
                                             .subrole = "AXDialog",
                                             .minimized = true,
                                             .positionSettable = false,
                                             .minimizedAsNumber = true,
                                             .unsupportedAttributes = {"AXPosition"}});
    auto connection = connect(editor);
    auto snapshot = readWindow(*connection, odd);
    // No frame although the size was read; the minimised number object reads as minimised.
    EXPECT_EQ(snapshot, (WindowSnapshot{odd, "AXWindow", "AXDialog", std::nullopt, std::nullopt,
                                        true, false, false, true}));

    desktop->updateWindow(odd, [](SimWindow& w) {
        w.unsupportedAttributes = {"AXMinimized", "AXFullScreen", "AXSubrole"};
        w.fullScreen = true;
    });
    snapshot = readWindow(*connection, odd);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->frame, (Rect{10, 20, 300, 200}));
    EXPECT_EQ(snapshot->subrole, std::nullopt);
    EXPECT_FALSE(snapshot->isMinimized);
    EXPECT_FALSE(snapshot->isFullScreen);  // unreadable
}

TEST_F(AXAppConnectionTest, ReadsAWindowByNumberFromItsCacheOrTheWindowList) {
    auto connection = connect(editor);
    EXPECT_EQ(readWindow(*connection, back), standardSnapshot(back, "Back", {100, 100, 800, 600}));

    // A known window is read through its cached element, without listing the windows, and
    // answers with its current attributes.
    desktop->updateWindow(back, [](SimWindow& w) {
        w.title = "Renamed";
        w.bounds = {0, 25, 640, 480};
    });
    desktop->clearAXMessages();
    EXPECT_EQ(readWindow(*connection, back), standardSnapshot(back, "Renamed", {0, 25, 640, 480}));
    for (const auto& m : desktop->axMessages()) EXPECT_EQ(m.window, back) << m.attributes.front();

    // A number the application does not list gives nothing.
    EXPECT_EQ(readWindow(*connection, 9999), std::nullopt);
    EXPECT_EQ(connection->stats().reads, 3);
    EXPECT_EQ(connection->stats().unanswered, 1);
}

TEST_F(AXAppConnectionTest, ScansEveryWindowInTheApplicationsOrder) {
    const WindowID hidden =
        desktop->addWindow({.pid = editor, .bounds = {0, 0, 10, 10}, .accessible = false});
    auto connection = connect(editor);
    desktop->raiseWindow(back);
    const AppScan s = scan(*connection);
    EXPECT_EQ(s.pid, editor);
    EXPECT_TRUE(s.answered);
    EXPECT_EQ(s.focusedWindowID, back);
    EXPECT_EQ(s.windows, (std::vector<WindowSnapshot>{
                             standardSnapshot(back, "Back", {100, 100, 800, 600}),
                             standardSnapshot(front, "Front", {200, 150, 700, 500})}));
    (void)hidden;

    // A window list that fails with another error leaves the scan unanswered.
    desktop->updateApp(editor, [](SimApp& a) { a.windowsError = AXError::cannotComplete; });
    EXPECT_EQ(scan(*connection), AppScan::noAnswer(editor));
    EXPECT_EQ(connection->stats().reads, 2);
    EXPECT_EQ(connection->stats().unanswered, 1);
}

// A hung application blocks only its own connection thread: its read ends with nothing once
// each call has timed out, another application answers at once meanwhile, and the main
// loop keeps serving its timers.
TEST_F(AXAppConnectionTest, AHungApplicationStallsOnlyItsOwnThread) {
    const pid_t hung = desktop->launch({.localizedName = "Hung", .hung = true});
    desktop->addWindow({.pid = hung, .bounds = {0, 0, 400, 300}});
    auto stuck = connect(hung, std::nullopt, "Hung");
    auto fine = connect(editor, std::nullopt, "Editor");

    auto stuckAnswers = std::make_shared<Answers>();
    auto fineAnswers = std::make_shared<Answers>();
    const double start = platform::mediaTime();
    stuck->readFocusedWindow(snapshotInto(stuckAnswers));
    desktop->waitUntilMessagesWait(1);
    fine->readFocusedWindow(snapshotInto(fineAnswers));
    settle(*fine);
    ASSERT_EQ(fineAnswers->snapshots.size(), 1u);
    EXPECT_EQ(fineAnswers->snapshots.front()->windowID, front);
    EXPECT_EQ(platform::mediaTime(), start);  // no time passed for it
    desktop->clearAXMessages();

    int timerFired = 0;
    auto timer =
        RunLoop::main().addTimer(start + 0.125, 0.125, [&](platform::Timer&) { ++timerFired; });
    RunLoop::main().advance(0.95);
    EXPECT_EQ(timerFired, 7);
    EXPECT_TRUE(stuckAnswers->snapshots.empty());

    // The focused window times out after 1 s, then the window list after one more.
    RunLoop::main().advance(0.05);
    desktop->waitUntilMessagesAnswered(1);
    desktop->waitUntilMessagesWait(1);
    EXPECT_TRUE(stuckAnswers->snapshots.empty());
    RunLoop::main().advance(1.0);
    settle(*stuck);
    timer->invalidate();
    EXPECT_EQ(timerFired, 16);
    ASSERT_EQ(stuckAnswers->snapshots.size(), 1u);
    EXPECT_EQ(stuckAnswers->snapshots.front(), std::nullopt);
    const auto stats = stuck->stats();
    EXPECT_EQ(stats.reads, 1);
    EXPECT_EQ(stats.unanswered, 1);
    EXPECT_DOUBLE_EQ(stats.lastReadDuration, 2.0);
    const auto messages = desktop->axMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].result, AXError::cannotComplete);
    EXPECT_EQ(messages[1].attributes, (std::vector<std::string>{"AXWindows"}));
}

// Every request completes exactly once, also when it cannot run: a caller waiting for the
// answers (a layout capture waiting on every scan) must never hang.
TEST_F(AXAppConnectionTest, ARequestThatCannotRunCompletesOnceWithoutAnAnswer) {
    struct Counted {
        std::atomic<int> snapshots{0};
        std::atomic<int> emptySnapshots{0};
        std::atomic<int> scans{0};
        std::atomic<int> unansweredScans{0};
    };
    auto counted = std::make_shared<Counted>();
    auto request = [counted](AXAppConnection& c) {
        c.readFocusedWindow([counted](std::optional<WindowSnapshot> s) {
            ++counted->snapshots;
            if (!s) ++counted->emptySnapshots;
        });
        c.readWindow(1, [counted](std::optional<WindowSnapshot> s) {
            ++counted->snapshots;
            if (!s) ++counted->emptySnapshots;
        });
        c.scanApp([counted, pid = c.pid()](AppScan s) {
            ++counted->scans;
            if (s == AppScan::noAnswer(pid)) ++counted->unansweredScans;
        });
    };

    // Never started: the answers come on the main queue, never inside the call.
    auto unstarted = AXAppConnection::create(editor, std::nullopt, "Editor", nullptr);
    request(*unstarted);
    EXPECT_EQ(counted->snapshots, 0);
    EXPECT_EQ(counted->scans, 0);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(counted->snapshots, 2);
    EXPECT_EQ(counted->emptySnapshots, 2);
    EXPECT_EQ(counted->unansweredScans, 1);

    // Stopped while a hung call is in progress: what was queued before the stop still runs;
    // what comes after it completes without an answer on the main queue.
    const pid_t hung = desktop->launch({.localizedName = "Hung", .hung = true});
    desktop->addWindow({.pid = hung, .bounds = {0, 0, 300, 200}});
    auto connection = connect(hung);
    connection->readFocusedWindow([](std::optional<WindowSnapshot>) {});
    desktop->waitUntilMessagesWait(1);
    request(*connection);  // queued behind the hung read
    connection->stop();
    request(*connection);  // after the stop
    EXPECT_EQ(counted->snapshots, 2);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(counted->snapshots, 4);
    EXPECT_EQ(counted->emptySnapshots, 4);
    EXPECT_EQ(counted->unansweredScans, 2);
    desktop->updateApp(hung, [](SimApp& a) { a.hung = false; });
    connection->joinConnectionThread();
    EXPECT_EQ(counted->snapshots, 6);
    EXPECT_EQ(counted->emptySnapshots, 5);  // the queued focused-window read found one
    EXPECT_EQ(counted->scans, 3);
    EXPECT_EQ(counted->unansweredScans, 2);
    EXPECT_EQ(connection->stats().reads, 4);
}

TEST_F(AXAppConnectionTest, ItsThreadEndsWhenItStops) {
    const int before = connectionThreadCount();
    auto connection = connect(editor);
    const int withOne = before + 1;
    EXPECT_EQ(connectionThreadCount(), withOne);
    const pid_t otherPid = desktop->launch({.localizedName = "Other"});
    const WindowID otherWindow = desktop->addWindow({.pid = otherPid, .bounds = {0, 0, 300, 200}});
    auto other = connect(otherPid);
    EXPECT_EQ(connectionThreadCount(), withOne + 1);

    connection->stop();
    connection->joinConnectionThread();
    EXPECT_EQ(connectionThreadCount(), withOne);
    EXPECT_TRUE(connection->runLoop()->isStopped());

    // Let go of while it works, a connection lives on until it is stopped.
    desktop->updateApp(otherPid, [](SimApp& a) { a.hung = true; });
    auto answers = std::make_shared<Answers>();
    other->readFocusedWindow(snapshotInto(answers));
    desktop->waitUntilMessagesWait(1);
    std::weak_ptr<AXAppConnection> weak = other;
    connections.pop_back();
    other.reset();
    ASSERT_FALSE(weak.expired());
    auto again = weak.lock();
    again->stop();
    desktop->updateApp(otherPid, [](SimApp& a) { a.hung = false; });
    again->joinConnectionThread();
    EXPECT_EQ(connectionThreadCount(), withOne - 1);
    again.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(answers->snapshots.size(), 1u);  // the read in progress was finished
    EXPECT_EQ(answers->snapshots.front()->windowID, otherWindow);
}

}  // namespace
}  // namespace kesta
