// Move and resize from anywhere on the simulated desktop with the real engine: the tap on its
// own thread decides and swallows, the main thread reads the window and moves or resizes it.
#include "gestures/controllers/move_from_anywhere.h"

#include <gtest/gtest.h>

#include "app_model/snap_skip_key.h"
#include "engine/engine_test_support.h"
#include "testing/controllers_test_support.h"
#include "gestures/controllers/drag_snapper.h"

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;
using platform::sim::InputDelivery;
using testing_support::ControllersTest;
using testing_support::kControlOption;

class AnywhereTest : public ControllersTest {
  public:
    void SetUp() override {
        ControllersTest::SetUp();
        startEngine();
        notes = launchApp("Notes", kStart);
        settle();
        ASSERT_TRUE(anywhere().tapIsListening());
    }
    // Top-left bounds {200, 150, 800, 600}; (500, 500) on the screen is (500, 400) inside.
    static constexpr Rect kStart{200, 150, 800, 600};
    static constexpr Point kInside{500, 500};

    std::shared_ptr<platform::RunLoop> tapLoop() {
        auto& tap = anywhere().tap();
        std::lock_guard<platform::Lock> g(tap.lock);
        return tap.runLoop;
    }
    KestaEventTap::Stats tapStats() {
        auto& tap = anywhere().tap();
        std::lock_guard<platform::Lock> g(tap.lock);
        return tap.stats;
    }
    std::vector<InputDelivery::Receiver> receivers(std::size_t mark) const {
        std::vector<InputDelivery::Receiver> r;
        for (const auto& d : deliveriesSince(mark))
            if (d.event.type != platform::EventType::mouseMoved) r.push_back(d.receiver);
        return r;
    }
};

TEST_F(AnywhereTest, WithTheModifiersADragInsideAWindowMovesItAndTheAppSeesNothing) {
    const std::size_t mark = desktop->inputDeliveries().size();
    const std::size_t logMark = engine->log().size();
    down(kInside, kControlOption);
    ASSERT_TRUE(anywhere().gesture);
    EXPECT_EQ(anywhere().gesture->kind, AnywhereKind::move);
    dragTo({540, 470}, kControlOption);
    dragTo({600, 450}, kControlOption);
    EXPECT_EQ(boundsOf(notes.window), (Rect{300, 200, 800, 600}));
    up({600, 450}, kControlOption);
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{300, 200, 800, 600}));
    EXPECT_FALSE(anywhere().gesture);
    EXPECT_EQ(anywhere().counters.began, 1);
    EXPECT_EQ(anywhere().counters.ended, 1);
    EXPECT_EQ(anywhere().counters.snapped, 0);
    // Every event went to the tap, none to the application.
    EXPECT_EQ(receivers(mark), std::vector<InputDelivery::Receiver>(
                                   4, InputDelivery::Receiver::swallowedByTap));
    const std::string n = std::to_string(notes.window);
    EXPECT_EQ(logSince(logMark), (std::vector<std::string>{"anywhere: move " + n + " from 500,400",
                                                           "connected to Notes (" +
                                                               std::to_string(notes.pid) + ")",
                                                           "anywhere: move " + n +
                                                               " let go at 600,450"}));
}

TEST_F(AnywhereTest, WhichPressesStartAGesture) {
    namespace F = platform::EventModifierFlags;
    struct Case {
        std::string name;
        std::uint64_t flags;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"no modifiers", 0, false},
        {"one more modifier", kControlOption | F::shift, false},
        {"only one of the two", F::control, false},
        {"Caps Lock on as well", kControlOption | F::capsLock, true},
        {"Fn as well", kControlOption | F::function, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = desktop->inputDeliveries().size();
        down(kInside, c.flags);
        dragTo({510, 490}, c.flags);
        up({510, 490}, c.flags);
        glide();
        const auto expected = c.starts ? InputDelivery::Receiver::swallowedByTap
                                       : InputDelivery::Receiver::application;
        EXPECT_EQ(receivers(mark), std::vector<InputDelivery::Receiver>(3, expected));
        EXPECT_FALSE(anywhere().gesture);
        desktop->updateWindow(notes.window, [](platform::sim::SimWindow& w) { w.bounds = kStart; });
    }
}

TEST_F(AnywhereTest, ARightDragResizesFromTheNearestCornerAndKeepsTheMinimum) {
    struct Case {
        std::string name;
        Point press;  // screen coordinates
        Point to;
        Rect expected;  // top-left bounds
    };
    const std::vector<Case> cases = {
        // Top-left quadrant: the bottom-right corner (1000, 750) stays.
        {"top-left corner outwards", {300, 700}, {250, 740}, {150, 110, 850, 640}},
        {"top-left corner past the minimum", {300, 700}, {1200, 50}, {840, 650, 160, 100}},
        // Bottom-right quadrant: the top-left corner (200, 150) stays.
        {"bottom-right corner inwards", {900, 200}, {800, 300}, {200, 150, 700, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->updateWindow(notes.window, [](platform::sim::SimWindow& w) { w.bounds = kStart; });
        desktop->rightMouseDown(c.press, kControlOption);
        settle();
        desktop->rightMouseDrag(c.to, kControlOption);
        settle();
        desktop->rightMouseUp(c.to, kControlOption);
        glide();
        EXPECT_EQ(boundsOf(notes.window), c.expected);
        EXPECT_FALSE(anywhere().gesture);
    }
    EXPECT_EQ(anywhere().counters.resizes, 3);
}

TEST_F(AnywhereTest, AResizedWindowForgetsItsLastSnap) {
    press(WindowAction::leftHalf);
    glide();
    ASSERT_TRUE(engine->history().lastActions.count(notes.window));
    desktop->rightMouseDown({100, 100}, kControlOption);
    settle();
    desktop->rightMouseDrag({150, 60}, kControlOption);
    settle();
    desktop->rightMouseUp({150, 60}, kControlOption);
    glide();
    // The bottom-left corner follows the pointer; the top-right one stays.
    EXPECT_EQ(boundsOf(notes.window), (Rect{50, 25, 670, 915}));
    EXPECT_FALSE(engine->history().lastActions.count(notes.window));
}

// Ten drags while one hand-off waits for the main thread give one step at the tenth position.
TEST_F(AnywhereTest, MovesAreCoalescedWhileAHandOffWaits) {
    down(kInside, kControlOption);
    ASSERT_TRUE(anywhere().gesture && anywhere().gesture->frame);
    const long movesBefore = anywhere().counters.moves;
    auto loop = tapLoop();
    ASSERT_TRUE(loop);
    for (int i = 1; i <= 10; ++i) desktop->mouseDrag({500.0 + 10 * i, 500}, kControlOption);
    loop->waitUntilIdle();
    {
        auto& tap = anywhere().tap();
        std::lock_guard<platform::Lock> g(tap.lock);
        EXPECT_TRUE(tap.moveQueued);
        ASSERT_TRUE(tap.pendingMove);
        EXPECT_EQ(tap.pendingMove->first, (Point{600, 400}));
    }
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(anywhere().counters.moves, movesBefore + 1);
    EXPECT_EQ(anywhere().gesture->last, (Point{600, 400}));
    settle();
    EXPECT_EQ(boundsOf(notes.window), (Rect{300, 150, 800, 600}));
    up({600, 500}, kControlOption);
}

TEST_F(AnywhereTest, AReleaseBeforeTheReadIsAppliedWhenTheReadArrives) {
    // The whole gesture reaches the main thread before the window read does.
    auto& a = anywhere();
    a.handle({AnywhereDelivery::Began{AnywhereKind::move, {{notes.pid, notes.window}, kStart},
                                      {500, 400}}});
    a.handle({AnywhereDelivery::Moved{{560, 380}, KeyModifiers{3}}});
    a.handle({AnywhereDelivery::Ended{{580, 370}, KeyModifiers{3}}});
    EXPECT_EQ(boundsOf(notes.window), kStart);
    ASSERT_TRUE(a.gesture && a.gesture->ended);
    glide();
    EXPECT_FALSE(a.gesture);
    EXPECT_EQ(boundsOf(notes.window), (Rect{280, 120, 800, 600}));
    EXPECT_EQ(drags().drag, std::nullopt);
}

TEST_F(AnywhereTest, AReadOfAnEarlierGestureIsIgnored) {
    auto& a = anywhere();
    const AnywhereDelivery began{
        AnywhereDelivery::Began{AnywhereKind::move, {{notes.pid, notes.window}, kStart}, {500, 400}}};
    a.handle(began);
    const std::uint64_t first = a.gesture->token;
    a.handle(began);
    ASSERT_NE(a.gesture->token, first);
    WindowSnapshot stale;
    stale.windowID = notes.window;
    stale.role = "AXWindow";
    stale.subrole = "AXStandardWindow";
    stale.positionSettable = stale.sizeSettable = true;
    stale.frame = Rect{0, 0, 10, 10};
    a.windowRead(first, stale);
    EXPECT_FALSE(a.gesture->frame);
    settle();
    ASSERT_TRUE(a.gesture->frame);
    EXPECT_EQ(*a.gesture->frame, kStart);
}

TEST_F(AnywhereTest, AReleaseOverASnapAreaDropsTheWindowThroughTheDragSnapper) {
    down(kInside, kControlOption);
    dragTo({400, 480}, kControlOption);
    dragTo({2, 450}, kControlOption);
    EXPECT_TRUE(drags().preview->isShowing());
    up({2, 450}, kControlOption);
    glide();
    EXPECT_EQ(anywhere().counters.snapped, 1);
    EXPECT_EQ(boundsOf(notes.window), topLeft({0, 0, 720, 875}));
    ASSERT_FALSE(engine->moves().empty());
    EXPECT_EQ(engine->moves().back().source, KestaSnapEngine::Source::drag);
}

TEST_F(AnywhereTest, TheSkipKeyPressedDuringAMoveKeepsTheWindowFromSnapping) {
    preferences->setSkipKey(SnapSkipKey::command);
    const std::uint64_t withCommand = kControlOption | platform::EventModifierFlags::command;
    down(kInside, kControlOption);
    dragTo({400, 480}, kControlOption);
    dragTo({2, 450}, withCommand);
    EXPECT_FALSE(drags().preview->isShowing());
    up({2, 450}, withCommand);
    glide();
    EXPECT_EQ(anywhere().counters.snapped, 0);
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(AnywhereTest, WindowsThatAreNeverMoved) {
    struct Case {
        std::string name;
        std::function<void(AnywhereTest&)> setUp;
        bool begins;  // a gesture begins and swallows, but the window stays
    };
    const std::vector<Case> cases = {
        {"an ignored application",
         [](AnywhereTest& t) {
             t.preferences->setIgnored("com.example.Notes", true);
             t.engine->preferencesChanged(KestaPreferenceChange::ignoredApps, *t.preferences);
         },
         false},
        {"a full-screen window",
         [](AnywhereTest& t) {
             t.desktop->updateWindow(t.notes.window,
                                     [](platform::sim::SimWindow& w) { w.fullScreen = true; });
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endWorld();
        makeWorld();
        SetUp();
        c.setUp(*this);
        const long lookups = tapStats().lookups;
        const std::size_t mark = desktop->inputDeliveries().size();
        const std::size_t logMark = engine->log().size();
        down(kInside, kControlOption);
        dragTo({600, 450}, kControlOption);
        up({600, 450}, kControlOption);
        glide();
        EXPECT_EQ(boundsOf(notes.window), kStart);
        EXPECT_EQ(tapStats().lookups, lookups + 1);
        const auto expected = c.begins ? InputDelivery::Receiver::swallowedByTap
                                       : InputDelivery::Receiver::application;
        EXPECT_EQ(receivers(mark), std::vector<InputDelivery::Receiver>(3, expected));
        const std::string n = std::to_string(notes.window);
        if (c.begins) {
            EXPECT_EQ(logSince(logMark),
                      (std::vector<std::string>{"anywhere: move " + n + " from 500,400",
                                                "connected to Notes (" +
                                                    std::to_string(notes.pid) + ")",
                                                "anywhere: " + n +
                                                    " is a window that stays where it is",
                                                "anywhere: move " + n + " let go at 600,450"}));
        } else {
            EXPECT_TRUE(logSince(logMark).empty());
        }
    }
}

TEST_F(AnywhereTest, SwitchingTheFeatureOffCancelsTheMove) {
    down(kInside, kControlOption);
    dragTo({400, 480}, kControlOption);
    dragTo({2, 450}, kControlOption);
    ASSERT_TRUE(drags().preview->isShowing());
    preferences->setAnywhere(false, preferences->anywhere().modifiers);
    engine->preferencesChanged(KestaPreferenceChange::anywhere, *preferences);
    EXPECT_FALSE(anywhere().gesture);
    EXPECT_FALSE(drags().drag);
    EXPECT_FALSE(drags().preview->isShowing());
    EXPECT_FALSE(anywhere().tapIsListening());
    up({2, 450}, kControlOption);
    glide();
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(AnywhereTest, AGestureEndsARunningGlideAtItsTarget) {
    press(WindowAction::rightHalf);
    ASSERT_TRUE(engine->animator().isAnimating());
    down(kInside, kControlOption);
    EXPECT_FALSE(engine->animator().isAnimating());
    settle();
    EXPECT_EQ(boundsOf(notes.window), topLeft({720, 0, 720, 875}));
    up(kInside, kControlOption);
}

// The tap itself: starting, refusal, re-enabling, and what it leaves alone.
TEST_F(AnywhereTest, TheTapStartsOnceAndAnswersTheSystemSwitchingItOff) {
    auto& tap = anywhere().tap();
    const int threads = testing_support::connectionThreadCount();
    EXPECT_TRUE(tap.startTapThread());
    EXPECT_EQ(testing_support::connectionThreadCount(), threads);

    desktop->timeOutTaps();
    settle();
    EXPECT_EQ(tapStats().reenabled, 1);
    down(kInside, kControlOption);
    EXPECT_TRUE(anywhere().gesture);
    up(kInside, kControlOption);

    // A notice with no tap stored still counts; an event outside the six passes uncounted.
    tap.stop();
    platform::Event notice;
    notice.type = platform::EventType::tapDisabledByUserInput;
    EXPECT_EQ(tap.handleTapEvent(notice), notice);
    EXPECT_EQ(tapStats().reenabled, 2);
    platform::Event key;
    key.type = platform::EventType::keyDown;
    const long seen = tapStats().seen;
    EXPECT_EQ(tap.handleTapEvent(key), key);
    EXPECT_EQ(tapStats().seen, seen);

    desktop->setTrusted(false);
    EXPECT_FALSE(tap.startTapThread());
    EXPECT_FALSE(tap.isListening());
    desktop->setTrusted(true);
    EXPECT_TRUE(tap.startTapThread());
}

TEST_F(AnywhereTest, StoppingDuringAGestureResetsTheGate) {
    down(kInside, kControlOption);
    ASSERT_TRUE(anywhere().gesture);
    engine->setActive(false, KestaPause::off);
    EXPECT_FALSE(anywhere().gesture);
    engine->setActive(true, std::nullopt);
    settle();
    const long began = anywhere().counters.began;
    down(kInside, kControlOption);
    EXPECT_EQ(anywhere().counters.began, began + 1);
    up(kInside, kControlOption);
}

}  // namespace
}  // namespace kesta
