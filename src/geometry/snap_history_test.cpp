#include "geometry/snap_history.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;
using A = WindowAction;

constexpr SnapHistory::WindowNumber kWindow = 4242;

TEST(SnapHistoryTest, RepeatedPressWhileTheWindowStaysPut) {
    SnapHistory history;
    const Rect before{100, 100, 800, 600};
    const Rect left{0, 0, 720, 875};

    EXPECT_EQ(history.recall(kWindow, before, true), std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), before);
    EXPECT_EQ(history.record(kWindow, A::leftHalf, std::nullopt, left),
              (SnapRecord{A::leftHalf, std::nullopt, left, 1}));

    // Pressed again where the snap put it: the record comes back and the count goes on.
    EXPECT_EQ(history.recall(kWindow, left, true),
              (SnapRecord{A::leftHalf, std::nullopt, left, 1}));
    EXPECT_EQ(history.restoreRect(kWindow), before);
    const Rect wider{0, 0, 960, 875};
    EXPECT_EQ(history.record(kWindow, A::leftHalf, std::nullopt, wider).count, 2);

    // Moved 2 points by hand: the record goes, the moved frame is the new restore place.
    const Rect moved{2, 0, 960, 875};
    EXPECT_EQ(history.recall(kWindow, moved, true), std::nullopt);
    EXPECT_FALSE(history.lastActions.contains(kWindow));
    EXPECT_EQ(history.restoreRect(kWindow), moved);
    EXPECT_EQ(history.record(kWindow, A::leftHalf, std::nullopt, left).count, 1);
}

TEST(SnapHistoryTest, StillSitsWithinOnePoint) {
    const Rect snapped{100, 200, 700, 500};
    struct Case {
        Rect frame;
        bool sits;
    };
    const Case cases[] = {
        {{100, 200, 700, 500}, true},     {{101, 200, 700, 500}, true},
        {{99, 200, 700, 500}, true},      {{101.01, 200, 700, 500}, false},
        {{100, 198.99, 700, 500}, false}, {{100, 201, 700, 500}, true},
        {{100, 200, 699, 500}, true},     {{100, 200, 698.99, 500}, false},
        {{100, 200, 700, 501}, true},     {{100, 200, 700, 501.01}, false},
        {{101, 199, 701, 499}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame);
        EXPECT_EQ(SnapHistory::stillSits(c.frame, snapped), c.sits);
        SnapHistory history;
        history.record(kWindow, A::maximize, std::nullopt, snapped);
        EXPECT_EQ(history.recall(kWindow, c.frame, false).has_value(), c.sits);
        EXPECT_EQ(history.lastActions.contains(kWindow), c.sits);
    }
}

TEST(SnapHistoryTest, CountRestartsWithAnotherAction) {
    SnapHistory history;
    const Rect r{0, 0, 480, 875};
    EXPECT_EQ(history.record(kWindow, A::firstThird, SubAction::leftThird, r).count, 1);
    EXPECT_EQ(history.record(kWindow, A::firstThird, SubAction::centerVerticalThird, r).count, 2);
    // The same sub-action under another action starts again.
    EXPECT_EQ(history.record(kWindow, A::lastThird, SubAction::centerVerticalThird, r).count, 1);
    EXPECT_EQ(history.record(kWindow + 1, A::lastThird, SubAction::centerVerticalThird, r).count,
              1);
}

TEST(SnapHistoryTest, RememberingTheRestorePlace) {
    const Rect first{100, 100, 800, 600};
    const Rect snapped{0, 0, 720, 875};
    const Rect elsewhere{300, 300, 500, 400};

    // Without remember the restore rectangle never changes.
    SnapHistory quiet;
    quiet.recall(kWindow, first, false);
    EXPECT_EQ(quiet.restoreRect(kWindow), std::nullopt);

    // A record found with no restore rectangle yet: the current frame becomes it.
    SnapHistory history;
    history.record(kWindow, A::leftHalf, std::nullopt, snapped);
    EXPECT_TRUE(history.recall(kWindow, snapped, true));
    EXPECT_EQ(history.restoreRect(kWindow), snapped);

    // A record found and a restore rectangle known: it stays.
    history.restoreRects[kWindow] = first;
    EXPECT_TRUE(history.recall(kWindow, snapped, true));
    EXPECT_EQ(history.restoreRect(kWindow), first);

    // No record (it was moved away): the new place replaces the old one.
    EXPECT_FALSE(history.recall(kWindow, elsewhere, true));
    EXPECT_EQ(history.restoreRect(kWindow), elsewhere);
}

TEST(SnapHistoryTest, UpdatingAndForgetting) {
    SnapHistory history;
    const Rect asked{0, 0, 720, 875};
    const Rect got{0, 0, 760, 875};
    history.updateLastRect(kWindow, got);
    EXPECT_TRUE(history.lastActions.empty());

    history.recall(kWindow, {100, 100, 800, 600}, true);
    history.record(kWindow, A::leftHalf, std::nullopt, asked);
    history.updateLastRect(kWindow, got);
    EXPECT_EQ(history.recall(kWindow, got, true), (SnapRecord{A::leftHalf, std::nullopt, got, 1}));

    history.forget(kWindow);
    EXPECT_FALSE(history.lastActions.contains(kWindow));
    EXPECT_EQ(history.restoreRect(kWindow), Rect(100, 100, 800, 600));

    history.record(kWindow, A::maximize, std::nullopt, asked);
    history.forgetLastAction(kWindow);
    EXPECT_FALSE(history.lastActions.contains(kWindow));
    EXPECT_TRUE(history.restoreRect(kWindow));

    history.record(kWindow, A::maximize, std::nullopt, asked);
    history.forgetWindow(kWindow);
    EXPECT_EQ(history, SnapHistory{});
}

TEST(SnapHistoryTest, UnsnapOfAWindowNeverSnapped) {
    SnapHistory history;
    const Rect start{100, 100, 800, 600};
    EXPECT_EQ(history.unsnapRect(kWindow, Point{150, 650}, start, {150, 120, 800, 600}),
              std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), start);
    EXPECT_EQ(history.unsnapRect(kWindow, Point{150, 650}, start, {150, 120, 800, 600}),
              std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), start);
}

TEST(SnapHistoryTest, UnsnapPlacements) {
    // A 1000 × 800 snapped window whose restore rectangle is 600 × 400, dragged to C.
    const Rect snapped{0, 0, 1000, 800};
    const Rect restore{40, 40, 600, 400};
    const Rect current{100, 100, 1000, 800};  // top edge at y 900
    struct Case {
        const char* name;
        std::optional<Point> pointer;
        Rect start;
        std::optional<Rect> result;
    };
    const Case cases[] = {
        {"20 below the top, 100 from the left: left edges aligned", Point{200, 880}, snapped,
         Rect{100, 500, 600, 400}},
        {"700 from the left: right edges aligned", Point{800, 880}, snapped,
         Rect{500, 500, 600, 400}},
        {"500 below the top: centred on the pointer", Point{200, 400}, snapped,
         Rect{-100, 500, 600, 400}},
        {"on the new right edge still fits", Point{700, 880}, snapped, Rect{100, 500, 600, 400}},
        {"no pointer", std::nullopt, snapped, Rect{100, 500, 600, 400}},
        {"start within a point of the snap",
         Point{200, 880},
         {1, -1, 999, 801},
         Rect{100, 500, 600, 400}},
        {"start away from the snap", Point{200, 880}, {5, 0, 1000, 800}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnapHistory history;
        history.restoreRects[kWindow] = restore;
        history.record(kWindow, A::leftHalf, std::nullopt, snapped);
        EXPECT_EQ(history.unsnapRect(kWindow, c.pointer, c.start, current), c.result);
        // Either way the snap record is gone; the restore rectangle stays unless the drag
        // started away from the snap, which makes the start frame the place to restore to.
        EXPECT_EQ(history.lastActions.contains(kWindow), !c.result.has_value());
        EXPECT_EQ(history.restoreRect(kWindow), c.result ? restore : c.start);
    }
}

TEST(SnapHistoryTest, UnsnapWithoutARestoreRectangle) {
    SnapHistory history;
    const Rect snapped{0, 0, 720, 875};
    history.record(kWindow, A::leftHalf, std::nullopt, snapped);
    EXPECT_EQ(history.unsnapRect(kWindow, Point{10, 860}, snapped, {50, 0, 720, 875}),
              std::nullopt);
    EXPECT_EQ(history.restoreRect(kWindow), snapped);
}

}  // namespace
}  // namespace kesta
