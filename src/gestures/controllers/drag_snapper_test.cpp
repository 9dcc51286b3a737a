// Title-bar drags on the simulated desktop with the real engine: tracking, the preview over
// the area under the pointer, the drop, unsnapping and resize detection.
#include "gestures/controllers/drag_snapper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app_model/snap_skip_key.h"
#include "testing/controllers_test_support.h"
#include "gestures/controllers/preview_window.h"

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;
using testing_support::ControllersTest;

class DragSnapperTest : public ControllersTest {
  public:
    void SetUp() override {
        ControllersTest::SetUp();
        begin();
    }
    void begin() {
        startEngine();
        // Top-left bounds; its title bar runs from y 150 to 178, so (400, 160) in top-left
        // coordinates is (400, 740) on the screen.
        notes = launchApp("Notes", kStart);
        settle();
    }
    static constexpr Rect kStart{200, 150, 800, 600};
    static constexpr Point kTitleBar{400, 740};
    // The middle of the left edge and of the screen.
    static constexpr Point kLeftEdge{2, 450};
    static constexpr Point kMiddle{700, 450};
    // The left half of the visible frame, bottom-left coordinates.
    static constexpr Rect kLeftHalf{0, 0, 720, 875};

    KestaSnapPreview& preview() { return *drags().preview; }
};

TEST_F(DragSnapperTest, ADragToTheLeftEdgeShowsTheLeftHalfAndTheReleaseGlidesThere) {
    down(kTitleBar);
    EXPECT_EQ(drags().counters.presses, 1);
    dragTo({402, 738});
    // The first dragged event only starts tracking.
    ASSERT_TRUE(drags().drag);
    EXPECT_FALSE(drags().drag->moving);
    EXPECT_EQ(drags().drag->key.windowID, notes.window);
    EXPECT_FALSE(preview().isShowing());
    EXPECT_EQ(drags().counters.lookups, 1);

    dragTo(kLeftEdge);
    ASSERT_TRUE(drags().drag);
    EXPECT_TRUE(drags().drag->moving);
    ASSERT_TRUE(preview().shownRect);
    EXPECT_EQ(*preview().shownRect, kLeftHalf);
    EXPECT_EQ(preview().shownTitle, "Left half");
    EXPECT_EQ(preview().shows, 1);
    // Sliding within the area neither recalculates nor shows again.
    dragTo({3, 440});
    EXPECT_EQ(preview().shows, 1);

    up({3, 440});
    EXPECT_FALSE(preview().isShowing());
    EXPECT_FALSE(drags().drag);
    EXPECT_EQ(drags().counters.drops, 1);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft(kLeftHalf));
    ASSERT_FALSE(engine->moves().empty());
    EXPECT_EQ(engine->moves().back().source, KestaSnapEngine::Source::drag);
    EXPECT_EQ(engine->moves().back().action, WindowAction::leftHalf);
    EXPECT_EQ(engine->moves().back().screen, 0);
}

// The drop goes to the screen whose edge the pointer is at.
TEST_F(DragSnapperTest, TheDropLandsOnTheAreasScreen) {
    endWorld();
    makeWorld();
    addSideScreen();
    begin();
    struct Case {
        std::string name;
        Point edge;
        Rect landing;  // bottom-left coordinates
        WindowAction action;
        int screen;
    };
    const std::vector<Case> cases = {
        {"left edge of the main screen", kLeftEdge, kLeftHalf, WindowAction::leftHalf, 0},
        {"right edge of the side screen", {3358, 500}, {2400, 60, 960, 1020},
         WindowAction::rightHalf, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->updateWindow(notes.window, [](platform::sim::SimWindow& w) { w.bounds = kStart; });
        down(kTitleBar);
        dragTo({402, 738});
        dragTo(c.edge);
        ASSERT_TRUE(preview().shownRect);
        EXPECT_EQ(*preview().shownRect, c.landing);
        up(c.edge);
        glide();
        EXPECT_EQ(boundsOf(notes.window), topLeft(c.landing));
        ASSERT_FALSE(engine->moves().empty());
        EXPECT_EQ(engine->moves().back().action, c.action);
        EXPECT_EQ(engine->moves().back().screen, c.screen);
    }
}

TEST_F(DragSnapperTest, LeavingTheAreaHidesThePreviewAndTheReleaseDropsNothing) {
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    ASSERT_TRUE(preview().isShowing());
    dragTo(kMiddle);
    EXPECT_FALSE(preview().isShowing());
    EXPECT_FALSE(drags().drag->area);
    const Rect where = boundsOf(notes.window);
    up(kMiddle);
    glide();
    EXPECT_EQ(drags().counters.drops, 0);
    EXPECT_EQ(boundsOf(notes.window), where);
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(DragSnapperTest, TheSkipKeyHeldDuringTheDragShowsNoArea) {
    preferences->setSkipKey(SnapSkipKey::command);
    constexpr std::uint64_t command = platform::EventModifierFlags::command;
    down(kTitleBar);
    dragTo({402, 738}, command);
    dragTo(kLeftEdge, command);
    dragTo({3, 440}, command);
    EXPECT_FALSE(preview().isShowing());
    EXPECT_EQ(drags().counters.skipped, 2);
    // Let go of the key: the area is new again at the next event.
    dragTo({2, 445});
    EXPECT_TRUE(preview().isShowing());
    dragTo({3, 446}, command);
    up({3, 446}, command);
    glide();
    EXPECT_EQ(drags().counters.drops, 0);
    EXPECT_TRUE(engine->moves().empty());
}

TEST_F(DragSnapperTest, DragsThatStartNoTracking) {
    struct Case {
        std::string name;
        std::function<Point(DragSnapperTest&)> setUp;  // gives the press point
        long lookups;  // presses on this program's windows never reach the global monitor
    };
    const std::vector<Case> cases = {
        {"empty desktop", [](DragSnapperTest&) { return Point{1300, 100}; }, 1},
        {"an ignored application",
         [](DragSnapperTest& t) {
             t.preferences->setIgnored("com.example.Notes", true);
             return kTitleBar;
         },
         1},
        {"this program's own window",
         [](DragSnapperTest& t) {
             t.addWindow(t.desktop->ownPid(), {1000, 100, 300, 300});
             return Point{1100, 790};
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endWorld();
        makeWorld();
        begin();
        const Point at = c.setUp(*this);
        down(at);
        dragTo({at.x + 2, at.y - 2});
        dragTo(kLeftEdge);
        EXPECT_FALSE(drags().drag);
        EXPECT_EQ(drags().counters.lookups, c.lookups);
        EXPECT_FALSE(preview().isShowing());
        up(kLeftEdge);
        glide();
        EXPECT_EQ(drags().counters.drops, 0);
        EXPECT_TRUE(engine->moves().empty());
    }
}

TEST_F(DragSnapperTest, AWindowWhoseAppQuitsKeepsThePreviewUntilTheReleaseDropsSilently) {
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    ASSERT_TRUE(preview().isShowing());
    desktop->terminate(notes.pid);
    settle();
    const long reads = drags().counters.boundsReads;
    dragTo({3, 440});
    EXPECT_EQ(drags().counters.boundsReads, reads);
    EXPECT_TRUE(preview().isShowing());
    const std::size_t mark = engine->log().size();
    up({3, 440});
    glide();
    EXPECT_EQ(drags().counters.drops, 1);
    EXPECT_FALSE(preview().isShowing());
    EXPECT_TRUE(logSince(mark).empty());
}

TEST_F(DragSnapperTest, ADroppedWindowIsRefusedWhileTheEngineIsPaused) {
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    ASSERT_TRUE(preview().isShowing());
    // Pausing stops the snapper; drive the release directly as the monitor would have.
    const auto d = drags().drag;
    engine->setActive(false, KestaPause::off);
    drags().drag = d;
    drags().mouseUp(0, kLeftEdge);
    EXPECT_EQ(drags().counters.drops, 1);
    EXPECT_EQ(logTexts().back(), "leftHalf: not listening");
}

// Ignoring an application while one of its windows is dragged keeps the drop from moving it.
TEST_F(DragSnapperTest, AnAppIgnoredDuringTheDragIsNotMovedAtTheDrop) {
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    ASSERT_TRUE(preview().isShowing());
    preferences->setIgnored("com.example.Notes", true);
    const Rect where = boundsOf(notes.window);
    up(kLeftEdge);
    glide();
    EXPECT_EQ(drags().counters.drops, 1);
    EXPECT_EQ(logTexts().back(), "leftHalf: ignored app");
    EXPECT_EQ(boundsOf(notes.window), where);
    EXPECT_TRUE(engine->moves().empty());
    EXPECT_FALSE(preview().isShowing());
}

// A window still at its last snap goes back to its size from before, in one write.
TEST_F(DragSnapperTest, DraggingASnappedWindowAwayUnsnapsItOnce) {
    press(WindowAction::leftHalf);
    glide();
    ASSERT_EQ(boundsOf(notes.window), topLeft(kLeftHalf));
    desktop->clearAXMessages();
    const std::size_t mark = engine->log().size();

    down({300, 865});  // the title bar at the left half's top
    dragTo({301, 864});
    dragTo({360, 840});
    settle();
    EXPECT_EQ(drags().counters.unsnaps, 1);
    ASSERT_TRUE(drags().drag && drags().drag->unsnapped);
    EXPECT_EQ(drags().drag->unsnapped->size, kStart.size);
    EXPECT_EQ(writesOf(notes.window, "AXSize"), 1);
    EXPECT_EQ(writesOf(notes.window, "AXPosition"), 1);
    EXPECT_EQ(boundsOf(notes.window).size, kStart.size);
    EXPECT_EQ(logSince(mark), (std::vector<std::string>{"unsnap " + std::to_string(notes.window) +
                                                        " to its size from before, 800\u00d7600"}));
    // Further drags follow the pointer without another unsnap.
    dragTo({500, 700});
    EXPECT_EQ(drags().counters.unsnaps, 1);
    up({500, 700});
}

TEST_F(DragSnapperTest, ResizingIsNotAMove) {
    press(WindowAction::leftHalf);
    glide();
    ASSERT_TRUE(engine->history().lastActions.count(notes.window));
    struct Case {
        std::string name;
        Rect resized;  // top-left bounds the user drags the window to
        bool endsDrag;
    };
    const Rect at = boundsOf(notes.window);
    const std::vector<Case> cases = {
        // The left edge moves; top, bottom and right stay.
        {"left edge", {at.minX() + 60, at.minY(), at.width() - 60, at.height()}, true},
        // Left and top edges stay: never a move.
        {"bottom-right corner", {at.minX(), at.minY(), at.width() - 90, at.height() - 70}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->updateWindow(notes.window, [&](platform::sim::SimWindow& w) { w.bounds = at; });
        // A press inside the window, below its title bar, so the window does not follow.
        down({300, 500});
        dragTo({302, 498});
        ASSERT_TRUE(drags().drag);
        desktop->updateWindow(notes.window,
                              [&](platform::sim::SimWindow& w) { w.bounds = c.resized; });
        dragTo(kLeftEdge);
        EXPECT_FALSE(preview().isShowing());
        EXPECT_EQ(drags().drag.has_value(), !c.endsDrag);
        if (c.endsDrag) {
            EXPECT_FALSE(engine->history().lastActions.count(notes.window));
        }
        up(kLeftEdge);
        glide();
        EXPECT_EQ(boundsOf(notes.window), c.resized);
        EXPECT_EQ(drags().counters.drops, 0);
    }
}

TEST_F(DragSnapperTest, RealEventsAreIgnoredDuringASimulatedDrag) {
    drags().beginSimulatedDrag({notes.pid, notes.window}, kStart, {400, 160});
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    EXPECT_EQ(drags().counters.presses, 1);
    EXPECT_EQ(drags().counters.lookups, 0);
    up(kLeftEdge);
    ASSERT_TRUE(drags().drag);
    EXPECT_TRUE(drags().drag->simulated);

    // Its own steps move the window and find the area; the release drops it.
    auto frame = drags().moveSimulatedDrag(0, {300, 200});
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, (Rect{100, 190, 800, 600}));
    drags().moveSimulatedDrag(0, {2, 450});
    EXPECT_TRUE(preview().isShowing());
    drags().mouseUp(0, drags().drag->pointer);
    glide();
    EXPECT_EQ(drags().counters.drops, 1);
    EXPECT_EQ(boundsOf(notes.window), topLeft(kLeftHalf));
}

// The pane is a window of this program over the target; the release over it still reaches
// the snapper, since the pane lets the mouse through.
TEST_F(DragSnapperTest, ThePaneShowsOnTheDesktopAndTheReleaseOverItStillDrops) {
    down(kTitleBar);
    dragTo({402, 738});
    dragTo(kLeftEdge);
    auto* pane = dynamic_cast<PreviewWindowPanel*>(preview().panel.get());
    ASSERT_NE(pane, nullptr);
    const platform::WindowID number = pane->window().windowNumber();
    ASSERT_NE(number, 0u);
    EXPECT_EQ(desktop->windowOrder().front(), number);
    EXPECT_EQ(boundsOf(number), topLeft(kLeftHalf));
    EXPECT_EQ(desktop->frontPid(), notes.pid);

    up({3, 440});
    EXPECT_EQ(drags().counters.drops, 1);
    glide();
    EXPECT_EQ(boundsOf(notes.window), topLeft(kLeftHalf));
    EXPECT_FALSE(pane->window().isVisible());
    const auto order = desktop->windowOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), number), 0);
}

}  // namespace
}  // namespace kesta
