#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "engine/ax_app_connection.h"
#include "engine/engine_test_support.h"
#include "platform/clock.h"

namespace kesta {
namespace {

using platform::AXAttributeValue;
using platform::AXValue;
using platform::Point;
using platform::Rect;
using platform::RunLoop;
using platform::Size;
using platform::WindowID;
using platform::sim::AXMessage;
using platform::sim::SimApp;
using platform::sim::SimWindow;

// One attribute write that reached the application.
struct Set {
    std::string attribute;
    AXAttributeValue value;
    friend bool operator==(const Set&, const Set&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Set& s) {
        return os << s.attribute << " = " << s.value;
    }
};

Set position(double x, double y) {
    return {"AXPosition", AXValue::point({x, y})};
}
Set size(double w, double h) {
    return {"AXSize", AXValue::size({w, h})};
}

PendingWrite moveTo(double x, double y) {
    PendingWrite w;
    w.position = Point{x, y};
    w.animating = true;
    return w;
}
PendingWrite resizeTo(double width, double height) {
    PendingWrite w;
    w.size = Size{width, height};
    w.animating = true;
    return w;
}
PendingWrite finalAt(Rect to, std::optional<Rect> before = std::nullopt,
                     std::optional<FinalFit> fit = std::nullopt) {
    PendingWrite w;
    w.final = to;
    w.before = before;
    w.fit = fit;
    return w;
}

class AXAppConnectionWritesTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        launchEditor();
    }

    void launchEditor(SimApp app = {}, SimWindow window = {}) {
        if (!app.localizedName) app.localizedName = "Editor";
        editor = desktop->launch(app);
        window.pid = editor;
        if (window.bounds.isEmpty()) window.bounds = start;
        windowID = desktop->addWindow(window);
    }

    // Keeps the connection thread busy in a call to the (now hung) application, so that
    // writes wait and merge; release lets the application answer and the drain run.
    void hold(AXAppConnection& c) {
        desktop->updateApp(editor, [](SimApp& a) { a.hung = true; });
        c.readFocusedWindow([](std::optional<WindowSnapshot>) {});
        desktop->waitUntilMessagesWait(1);
    }
    void release(AXAppConnection& c) {
        desktop->clearAXMessages();  // before the drain can write anything
        desktop->updateApp(editor, [](SimApp& a) { a.hung = false; });
        settle(c);
    }

    std::vector<Set> windowSets() const {
        std::vector<Set> out;
        for (const auto& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && m.window == windowID)
                out.push_back({m.attributes.front(), *m.value});
        return out;
    }
    Rect frame() const { return desktop->window(windowID)->bounds; }
    std::optional<bool> enhancedUI() const { return desktop->app(editor)->enhancedUserInterface; }

    const Rect start{100, 100, 800, 600};
    pid_t editor = 0;
    WindowID windowID = 0;
};

TEST_F(AXAppConnectionWritesTest, WritesWaitingForOneWindowMergeIntoOne) {
    struct Case {
        const char* name;
        std::vector<PendingWrite> writes;
        std::vector<Set> sets;
        Rect frame;
        long dropped;
        long positionWrites, sizeWrites, finalWrites;
    };
    const Rect target{400, 300, 640, 480};
    const std::vector<Case> cases = {
        {"two positions: only the newer is written",
         {moveTo(300, 200), moveTo(310, 220)},
         {position(310, 220)},
         {310, 220, 800, 600},
         1,
         1,
         0,
         0},
        {"a final write after positions: only the final",
         {moveTo(300, 200), moveTo(310, 220), finalAt(target, start)},
         {size(640, 480), position(400, 300), size(640, 480)},
         target,
         1,
         0,
         0,
         1},
        {"a position after a final write: the final's size and the new position",
         {finalAt(target, start), moveTo(50, 60)},
         {size(640, 480), position(50, 60)},
         {50, 60, 640, 480},
         0,
         1,
         1,
         0},
        {"a size after a final write: the new size, no position",
         {finalAt(target, start), resizeTo(500, 400)},
         {size(500, 400)},
         {100, 100, 500, 400},
         0,
         0,
         1,
         0},
        {"a position after a position and a size: the size stays, size first",
         {[] {
              auto w = moveTo(300, 200);
              w.size = Size{400, 300};
              return w;
          }(),
          moveTo(320, 210)},
         {size(400, 300), position(320, 210)},
         {320, 210, 400, 300},
         1,
         1,
         1,
         0},
        {"a size, then a position",
         {resizeTo(400, 300), moveTo(320, 210)},
         {size(400, 300), position(320, 210)},
         {320, 210, 400, 300},
         0,
         1,
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchEditor();
        auto connection = connect(editor);
        hold(*connection);
        for (const auto& w : c.writes) connection->enqueueWrite(windowID, w);
        release(*connection);
        EXPECT_EQ(windowSets(), c.sets);
        EXPECT_EQ(frame(), c.frame);
        const auto stats = connection->stats();
        EXPECT_EQ(stats.dropped, c.dropped);
        EXPECT_EQ(stats.positionWrites, c.positionWrites);
        EXPECT_EQ(stats.sizeWrites, c.sizeWrites);
        EXPECT_EQ(stats.finalWrites, c.finalWrites);
        EXPECT_EQ(stats.batches, 1);
        EXPECT_EQ(reports->size(), static_cast<std::size_t>(c.finalWrites));
        reports->clear();
    }
}

TEST_F(AXAppConnectionWritesTest, WritesWaitingForManyWindowsMergePerWindowAndLandByWindowNumber) {
    // A few windows are looked up one by one, many by an index: both must merge alike, also
    // at the count where the index starts, and in the next batch after a drain let it go.
    for (const int count : {3, 16, 17, 40}) {
        SCOPED_TRACE(count);
        launchEditor();
        std::vector<WindowID> windows{windowID};
        for (int i = 1; i < count; ++i) windows.push_back(desktop->addWindow({.pid = editor, .bounds = start}));
        auto connection = connect(editor);
        for (int batch = 0; batch < 2; ++batch) {
            SCOPED_TRACE(batch);
            desktop->clearAXMessages();
            hold(*connection);
            // Two rounds, newest window first (oldest first in the second batch): the second
            // round supersedes the first for each window.
            for (int round = 0; round < 2; ++round) {
                const double x = 100.0 * batch + 10.0 * round;
                if (batch == 0) {
                    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                        connection->enqueueWrite(*it, moveTo(x + *it, 20.0 * round));
                } else {
                    for (WindowID id : windows) connection->enqueueWrite(id, moveTo(x + id, 20.0 * round));
                }
            }
            release(*connection);
            std::vector<std::pair<WindowID, Set>> sets;
            for (const auto& m : desktop->axMessages())
                if (m.kind == AXMessage::Kind::set) sets.emplace_back(m.window, Set{m.attributes.front(), *m.value});
            std::vector<std::pair<WindowID, Set>> expected;
            auto byNumber = windows;
            std::sort(byNumber.begin(), byNumber.end());
            for (WindowID id : byNumber) expected.emplace_back(id, position(100.0 * batch + 10.0 + id, 20));
            EXPECT_EQ(sets, expected);
            const auto stats = connection->stats();
            EXPECT_EQ(stats.dropped, (batch + 1) * count);
            EXPECT_EQ(stats.positionWrites, (batch + 1) * count);
            EXPECT_EQ(stats.batches, batch + 1);
        }
    }
}

// Frame writes (with a frame time and interval): the first is drained at once, each later one
// by the connection's own timer an eighth of an interval after its frame, so the writer does
// not wake the thread for it; a final write does not wait for the timer, and a drain that
// finds nothing ends the pacing.
TEST_F(AXAppConnectionWritesTest, FrameWritesAreDrainedOncePerFrameByTheConnection) {
    auto connection = connect(editor);
    constexpr double kInterval = 1.0 / 120;
    const double t0 = platform::mediaTime();
    const auto frameAt = [&](int frame, double x) {
        PendingWrite w = moveTo(x, 200);
        w.frameTime = t0 + frame * kInterval;
        w.frameInterval = kInterval;
        return w;
    };
    const auto times = [&] {
        std::vector<double> out;
        for (const auto& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && m.window == windowID)
                out.push_back((m.time - t0) / kInterval);
        return out;
    };

    connection->enqueueWrite(windowID, frameAt(0, 300));
    settle(*connection);
    EXPECT_EQ(times(), std::vector<double>{0});

    RunLoop::main().advance(kInterval);
    connection->enqueueWrite(windowID, frameAt(1, 310));
    settle(*connection);
    EXPECT_EQ(windowSets(), (std::vector<Set>{position(300, 200)}));  // waits for the timer
    RunLoop::main().advance(kInterval / 4);
    settle(*connection);
    ASSERT_EQ(times().size(), 2u);
    // Due an eighth of a frame after its frame (the virtual clock may let the timer's work
    // finish at the end of the step).
    EXPECT_GE(times()[1], 1.125 - 1e-6);
    EXPECT_LE(times()[1], 1.25 + 1e-6);
    EXPECT_EQ(frame().origin, (Point{310, 200}));

    // A final write is drained at once (in the display frame after the last one).
    desktop->clearAXMessages();
    RunLoop::main().advance(kInterval);
    connection->enqueueWrite(windowID, finalAt({400, 300, 640, 480}, start));
    settle(*connection);
    EXPECT_EQ(windowSets(), (std::vector<Set>{size(640, 480), position(400, 300), size(640, 480)}));

    // Once a drain found nothing, the next frame write is drained at once again.
    RunLoop::main().advance(kInterval);
    settle(*connection);
    desktop->clearAXMessages();
    connection->enqueueWrite(windowID, frameAt(4, 320));
    settle(*connection);
    EXPECT_EQ(windowSets(), (std::vector<Set>{position(320, 200)}));
}

// Frames a glide makes without writes (its windows round to the same points) keep the
// connection's pace for three paced drains, so the next frame waits for the timer rather
// than waking the thread; a fourth drain that finds nothing ends the pacing.
TEST_F(AXAppConnectionWritesTest, AGlideKeepsItsPaceOverAFewFramesWithoutWrites) {
    auto connection = connect(editor);
    constexpr double kInterval = 1.0 / 120;
    const double t0 = platform::mediaTime();
    const auto frameAt = [&](int frame, double x) {
        PendingWrite w = moveTo(x, 200);
        w.frameTime = t0 + frame * kInterval;
        w.frameInterval = kInterval;
        return w;
    };
    const auto times = [&] {
        std::vector<double> out;
        for (const auto& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && m.window == windowID)
                out.push_back((m.time - t0) / kInterval);
        return out;
    };

    connection->enqueueWrite(windowID, frameAt(0, 300));
    settle(*connection);
    RunLoop::main().advance(2 * kInterval);  // frame 1 writes nothing
    settle(*connection);
    connection->enqueueWrite(windowID, frameAt(2, 310));
    settle(*connection);
    EXPECT_EQ(times().size(), 1u);  // waits for the timer
    RunLoop::main().advance(kInterval / 4);
    settle(*connection);
    ASSERT_EQ(times().size(), 2u);
    EXPECT_GE(times()[1], 2.125 - 1e-6);
    EXPECT_LE(times()[1], 2.25 + 1e-6);

    RunLoop::main().advance(5 * kInterval);  // four paced drains find nothing
    settle(*connection);
    const double now = (platform::mediaTime() - t0) / kInterval;
    connection->enqueueWrite(windowID, frameAt(7, 320));
    settle(*connection);
    ASSERT_EQ(times().size(), 3u);
    EXPECT_NEAR(times()[2], now, 1e-6);  // drained at once
}

// A drain that runs late (here: paced by a frame made a frame ago) never gives a window a
// second frame within the display frame of its last one: that frame waits for an eighth
// into the next display frame. A final write is not held back.
TEST_F(AXAppConnectionWritesTest, AWindowTakesAtMostOneFramePerDisplayFrame) {
    auto connection = connect(editor);
    constexpr double kInterval = 1.0 / 120;
    const auto frameOf = [&](double t) { return std::floor(t / kInterval + 1e-6); };
    const auto frameMadeAt = [&](double madeAt, double x) {
        PendingWrite w = moveTo(x, 200);
        w.frameTime = madeAt;
        w.frameInterval = kInterval;
        return w;
    };
    const auto setTimes = [&] {
        std::vector<double> out;
        for (const auto& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && m.window == windowID &&
                m.attributes.front() == "AXPosition")
                out.push_back(m.time);
        return out;
    };
    const double now = platform::mediaTime();
    RunLoop::main().advance((std::floor(now / kInterval) + 1) * kInterval - now);
    const double frameStart = platform::mediaTime();
    desktop->clearAXMessages();

    // Written at once, paced as if made a frame ago: the timer is due in this frame.
    connection->enqueueWrite(windowID, frameMadeAt(frameStart - kInterval, 300));
    settle(*connection);
    connection->enqueueWrite(windowID, frameMadeAt(frameStart, 310));
    RunLoop::main().advance(kInterval / 4);
    settle(*connection);
    ASSERT_EQ(setTimes().size(), 1u);

    RunLoop::main().advance(kInterval);
    settle(*connection);
    auto times = setTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(frameOf(times[1]), frameOf(times[0]) + 1);
    EXPECT_NEAR(times[1], frameStart + 1.125 * kInterval, 1e-6);
    EXPECT_EQ(frame().origin, (Point{310, 200}));

    // A final write in the same display frame is written at once.
    connection->enqueueWrite(windowID, finalAt({400, 300, 640, 480}, start));
    settle(*connection);
    times = setTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(frameOf(times[2]), frameOf(times[1]));
    EXPECT_EQ(frame(), (Rect{400, 300, 640, 480}));
}

// A glide's own last write (a final write that waits for its frame) comes like its frames:
// by the frame timer, in the display frame after the window's last frame, never in the same
// one, and is read back and reported as any final write. A final write that does not wait
// (a glide cut short) replaces it and goes at once.
TEST_F(AXAppConnectionWritesTest, AGlidesOwnFinalWriteWaitsForTheNextDisplayFrame) {
    constexpr double kInterval = 1.0 / 120;
    const Rect target{400, 300, 640, 480};
    const auto frameOf = [&](double t) { return std::floor(t / kInterval + 1e-6); };
    const auto positionTimes = [&] {
        std::vector<double> out;
        for (const auto& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && m.window == windowID &&
                m.attributes.front() == "AXPosition")
                out.push_back(m.time);
        return out;
    };
    struct Case {
        const char* name;
        bool cutShort;  // a final write that does not wait follows the glide's own
    };
    for (const Case& c : {Case{"settled", false}, Case{"cut short", true}}) {
        SCOPED_TRACE(c.name);
        auto connection = connect(editor);
        const double now = platform::mediaTime();
        RunLoop::main().advance((std::floor(now / kInterval) + 1) * kInterval - now);
        const double frameStart = platform::mediaTime();
        desktop->clearAXMessages();
        reports->clear();

        PendingWrite last = moveTo(300, 200);
        last.frameTime = frameStart;
        last.frameInterval = kInterval;
        connection->enqueueWrite(windowID, last);
        settle(*connection);
        PendingWrite settled = finalAt(target, start);
        settled.waitsForFrame = true;
        settled.frameTime = frameStart;
        settled.frameInterval = kInterval;
        connection->enqueueWrite(windowID, settled);
        settle(*connection);
        if (c.cutShort) {
            connection->enqueueWrite(windowID, finalAt(target, start));
            settle(*connection);
            const auto times = positionTimes();
            ASSERT_EQ(times.size(), 2u);
            EXPECT_EQ(frameOf(times[1]), frameOf(times[0]));
        } else {
            EXPECT_EQ(positionTimes().size(), 1u);  // waits for the frame timer
            EXPECT_TRUE(reports->empty());
            RunLoop::main().advance(1.25 * kInterval);
            settle(*connection);
            const auto times = positionTimes();
            ASSERT_EQ(times.size(), 2u);
            EXPECT_EQ(frameOf(times[1]), frameOf(times[0]) + 1);
            EXPECT_NEAR(times[1], frameStart + 1.125 * kInterval, 1e-6);
        }
        EXPECT_EQ(frame(), target);
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_EQ(reports->front().asked, target);
        EXPECT_EQ(connection->stats().finalWrites, 1);

        // Back where it started for the next case.
        desktop->updateWindow(windowID, [&](SimWindow& w) { w.bounds = start; });
    }
}

TEST_F(AXAppConnectionWritesTest, AFinalWriteIsReadBackAndReported) {
    auto connection = connect(editor);
    const Rect target{400, 300, 640, 480};
    connection->enqueueWrite(windowID, finalAt(target, start));
    settle(*connection);
    EXPECT_EQ(frame(), target);
    ASSERT_EQ(reports->size(), 1u);
    EXPECT_EQ(reports->front(),
              (WriteReport{editor, windowID, target, target, std::nullopt, 0, false, 0}));
    const auto stats = connection->stats();
    EXPECT_EQ(stats.finalWrites, 1);
    EXPECT_EQ(stats.positionWrites, 0);
    EXPECT_EQ(stats.batches, 1);

    // A window whose position cannot be set reports the position write's error.
    desktop->updateWindow(windowID, [](SimWindow& w) { w.positionSettable = false; });
    connection->enqueueWrite(windowID, finalAt({0, 25, 500, 400}, target));
    settle(*connection);
    ASSERT_EQ(reports->size(), 2u);
    EXPECT_EQ(reports->back().error,
              platform::axErrorCode(platform::AXError::attributeUnsupported));
    EXPECT_EQ(reports->back().got, (Rect{400, 300, 500, 400}));
    EXPECT_FALSE(reports->back().refetched);
}

// An element cached before the application re-made its window takes writes that do
// nothing: the window reads back where it was and is written once more through a freshly
// found element.
TEST_F(AXAppConnectionWritesTest, AStaleElementIsFoundAgainAndWrittenOnceMore) {
    struct Case {
        const char* name;
        bool ignoresStaleWrites;
        Rect target;
        bool refetched;
        Rect ends;
    };
    const std::vector<Case> cases = {
        {"stale element", true, {400, 300, 640, 480}, true, {400, 300, 640, 480}},
        {"element that still works", false, {400, 300, 640, 480}, false, {400, 300, 640, 480}},
        {"a move of 2 points or less is not taken for a stale element",
         true,
         {102, 98, 800, 600},
         false,
         start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchEditor({}, {.ignoresStaleElementWrites = c.ignoresStaleWrites});
        auto connection = connect(editor);
        ASSERT_TRUE(readWindow(*connection, windowID));  // caches the element
        desktop->updateWindow(windowID, [](SimWindow& w) { w.title = "Changed"; });
        reports->clear();
        connection->enqueueWrite(windowID, finalAt(c.target, start));
        settle(*connection);
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_EQ(reports->front(), (WriteReport{editor, windowID, c.target, c.ends, std::nullopt,
                                                 0, c.refetched, 0}));
        EXPECT_EQ(frame(), c.ends);
        EXPECT_EQ(connection->stats().refetches, c.refetched ? 1 : 0);
    }
}

// A window that stays larger than asked is centred on the asked frame inside the screen
// (the fit's bounds, bottom-left coordinates) and keeps the size it chose.
TEST_F(AXAppConnectionWritesTest, AWindowLargerThanAskedIsFittedBackInsideTheScreen) {
    const FinalFit fit{{0, 0, 1440, 875}, 10, 900};
    struct Case {
        const char* name;
        Size minimum;
        Rect asked;
        std::optional<FinalFit> fit;
        Rect ends;
        bool fitted;
    };
    const std::vector<Case> cases = {
        {"3 points wider", {503, 0}, {200, 100, 500, 400}, fit, {198, 100, 503, 400}, true},
        {"only 2 points wider", {502, 0}, {200, 100, 500, 400}, fit, {200, 100, 502, 400}, false},
        {"no fit given", {600, 0}, {200, 100, 500, 400}, std::nullopt, {200, 100, 600, 400}, false},
        {"at the right edge: a gap inside",
         {600, 0},
         {940, 100, 500, 400},
         fit,
         {830, 100, 600, 400},
         true},
        {"taller", {0, 450}, {200, 100, 500, 400}, fit, {200, 75, 500, 450}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchEditor({}, {.minimumSize = c.minimum});
        auto connection = connect(editor);
        reports->clear();
        connection->enqueueWrite(windowID, finalAt(c.asked, start, c.fit));
        settle(*connection);
        EXPECT_EQ(frame(), c.ends);
        ASSERT_EQ(reports->size(), 1u);
        EXPECT_EQ(reports->front().got, c.ends);
        EXPECT_EQ(reports->front().fitted, c.fitted ? std::optional(c.ends) : std::nullopt);
        EXPECT_EQ(connection->stats().fits, c.fitted ? 1 : 0);
        if (c.fitted) {
            // Only the position is written for the fit.
            EXPECT_EQ(windowSets().back(), position(c.ends.origin.x, c.ends.origin.y));
        }
    }
}

TEST_F(AXAppConnectionWritesTest, EnhancedUserInterfaceIsOffDuringWritesAndBackHalfASecondAfter) {
    launchEditor({.enhancedUserInterface = true});
    auto connection = connect(editor);
    connection->enqueueWrite(windowID, moveTo(300, 200));
    settle(*connection);
    EXPECT_EQ(enhancedUI(), false);
    for (const auto& m : desktop->axMessages()) {
        if (m.window == windowID) {
            EXPECT_EQ(m.enhancedUserInterface, false);
        }
    }

    // A second batch 0.3 s later pushes the restore to 0.5 s after it.
    RunLoop::main().advance(0.3);
    connection->enqueueWrite(windowID, moveTo(320, 210));
    settle(*connection);
    RunLoop::main().advance(0.45);
    connection->runLoop()->waitUntilIdle();
    EXPECT_EQ(enhancedUI(), false);
    RunLoop::main().advance(0.05);
    connection->runLoop()->waitUntilIdle();
    EXPECT_EQ(enhancedUI(), true);

    // Read once per burst, written off once and on once.
    int reads = 0;
    std::vector<AXAttributeValue> writes;
    for (const auto& m : desktop->axMessages()) {
        if (m.window != 0 || m.attributes.front() != "AXEnhancedUserInterface") continue;
        if (m.kind == AXMessage::Kind::copy) ++reads;
        if (m.kind == AXMessage::Kind::set) writes.push_back(*m.value);
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, (std::vector<AXAttributeValue>{false, true}));
}

TEST_F(AXAppConnectionWritesTest, EnhancedUserInterfaceIsLeftAsItWasOrOffForListedBrowsers) {
    struct Case {
        const char* name;
        std::optional<std::string> bundleID;
        std::optional<bool> before;
        std::optional<bool> after;
    };
    const std::vector<Case> cases = {
        {"browser", "com.google.Chrome", true, false},
        {"already off", std::nullopt, false, false},
        {"unsupported", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        launchEditor({.bundleIdentifier = c.bundleID, .enhancedUserInterface = c.before});
        auto connection = connect(editor, c.bundleID);
        connection->enqueueWrite(windowID, moveTo(300, 200));
        settle(*connection);
        RunLoop::main().advance(1.0);
        connection->runLoop()->waitUntilIdle();
        EXPECT_EQ(enhancedUI(), c.after);
        EXPECT_EQ(frame().origin, (Point{300, 200}));
    }
}

TEST_F(AXAppConnectionWritesTest, StoppingDropsWaitingWritesAndRestoresTheEnhancedUserInterface) {
    launchEditor({.enhancedUserInterface = true});
    auto connection = connect(editor);
    connection->enqueueWrite(windowID, moveTo(300, 200));
    settle(*connection);
    ASSERT_EQ(enhancedUI(), false);

    hold(*connection);
    connection->enqueueWrite(windowID, finalAt({0, 25, 640, 480}, start));
    connection->stop();
    desktop->updateApp(editor, [](SimApp& a) { a.hung = false; });
    connection->joinConnectionThread();
    EXPECT_EQ(enhancedUI(), true);  // at once, not 0.5 s later
    EXPECT_EQ(frame().origin, (Point{300, 200}));
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(reports->empty());
}

TEST_F(AXAppConnectionWritesTest, WritesThatFindNoWindowOrNoThreadAreDropped) {
    auto connection = connect(editor);
    hold(*connection);
    connection->enqueueWrite(9999, finalAt({0, 0, 100, 100}));
    connection->enqueueWrite(9998, moveTo(10, 10));
    release(*connection);
    EXPECT_TRUE(reports->empty());
    auto stats = connection->stats();
    EXPECT_EQ(stats.finalWrites + stats.positionWrites, 0);
    EXPECT_EQ(stats.batches, 1);

    // Without a thread, writes wait for good.
    auto unstarted = AXAppConnection::create(editor, std::nullopt, "Editor", nullptr);
    unstarted->enqueueWrite(windowID, moveTo(10, 10));
    unstarted->enqueueWrite(windowID, moveTo(20, 10));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(frame(), start);
    EXPECT_EQ(unstarted->stats(), (WriteStats{.dropped = 1}));

    // A batch for a process that turns out to be another copy of this program is dropped.
    desktop->setOwnBundleIdentifier("com.example.same");
    const pid_t copy = desktop->launch({.bundleIdentifier = "com.example.other"});
    const WindowID copyWindow = desktop->addWindow({.pid = copy, .bounds = start});
    auto copyConnection = connect(copy);
    desktop->updateApp(copy, [](SimApp& a) { a.bundleIdentifier = "com.example.same"; });
    copyConnection->enqueueWrite(copyWindow, finalAt({0, 25, 500, 400}));
    settle(*copyConnection);
    EXPECT_EQ(desktop->window(copyWindow)->bounds, start);
    EXPECT_EQ(copyConnection->stats(), WriteStats{});
}

}  // namespace
}  // namespace kesta
