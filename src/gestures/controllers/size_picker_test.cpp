// The size picker on the simulated desktop with the real engine: opening over the front
// window, the keys and the mouse in its panel, the preview following the selection, the
// ways it cancels, and the panel's place and fades.
#include "gestures/controllers/size_picker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/controllers_test_support.h"
#include "view/windows/application.h"

namespace kesta {
namespace {

using platform::Point;
using platform::Rect;
using testing_support::ControllersTest;
using testing_support::kControlOption;

class SizePickerTest : public ControllersTest {
  public:
    // Top-left bounds of a window over the left half of the main screen's usable area.
    static constexpr Rect kLeftHalfTopLeft{0, 25, 720, 875};

    // This program's windows hear the desktop through monitors on it: a new desktop needs
    // them made again.
    void SetUp() override {
        view::Application::reset();
        ControllersTest::SetUp();
    }
    void freshWorld() {
        endWorld();
        view::Application::reset();
        makeWorld();
    }

    void openPicker() {
        desktop->pressKey(static_cast<std::uint16_t>(KeyCode::space.rawValue), kControlOption);
        settle();
    }
    void key(std::uint16_t code, std::uint64_t flags = 0) {
        desktop->pressKey(code, flags);
        settle();
    }
    // The middle of a cell of the panel's grid, in the desktop's bottom-left coordinates.
    Point cellPoint(GridCell cell) {
        SizePickerWindow& w = *picker().window;
        const Rect grid = w.host().find("grid")->frame;
        const PickerGrid g = picker().model->grid.get();
        const double cw = (grid.width() - (g.columns - 1) * 4) / g.columns;
        const double ch = (grid.height() - (g.rows - 1) * 4) / g.rows;
        const double x = grid.minX() + (cw + 4) * cell.column + cw / 2;
        const double y = grid.minY() + (ch + 4) * cell.row + ch / 2;
        return {w.frame().minX() + x, w.frame().maxY() - y};
    }
    GridSelection selection() { return picker().session->selection; }
};

TEST_F(SizePickerTest, OpensOverTheLeftHalfWithItsActionThePreviewAndACentredPanel) {
    startEngine();
    notes = launchApp("Notes", kLeftHalfTopLeft);
    openPicker();

    ASSERT_TRUE(picker().isOpen());
    EXPECT_EQ(selection(), (GridSelection{{0, 0}, {2, 3}}));
    const SizePickerModel& model = *picker().model;
    EXPECT_EQ(model.grid.get(), (PickerGrid{6, 4}));
    EXPECT_EQ(model.title.get(), "Left half");
    EXPECT_TRUE(model.isAction.get());
    EXPECT_EQ(model.appName.get(), "Notes");
    EXPECT_EQ(model.windowTitle.get(), "Untitled");
    EXPECT_EQ(model.bundleID.get(), "com.example.Notes");
    EXPECT_EQ(model.window.get(), (Rect{0, 0, 0.5, 1}));
    EXPECT_EQ(model.gridSize.get(), (platform::Size{432, 263}));
    EXPECT_EQ(picker().preview->shownRect, (Rect{0, 0, 720, 875}));
    EXPECT_EQ(picker().preview->shownTitle, "Left half");

    // The panel is key without activating this program, centred on the visible frame.
    SizePickerWindow& w = *picker().window;
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isKey());
    EXPECT_FALSE(view::Application::shared().isActive());
    EXPECT_EQ(desktop->frontPid(), notes.pid);
    EXPECT_EQ(w.level(), 101);
    ASSERT_TRUE(picker().shownFrame);
    EXPECT_EQ(w.frame(), *picker().shownFrame);
    EXPECT_NEAR(w.frame().midX(), kMainVisible.midX(), 0.5);
    EXPECT_NEAR(w.frame().midY(), kMainVisible.midY(), 0.5);
    const view::Size fitting = w.host().fittingSize();
    EXPECT_EQ(w.frame().size,
              (platform::Size{std::ceil(fitting.width), std::ceil(fitting.height)}));
    // It fades in.
    EXPECT_LT(w.alpha(), 1);
    glide(0.5);
    EXPECT_EQ(w.alpha(), 1);
    EXPECT_TRUE(model.appeared.get());
}

TEST_F(SizePickerTest, APortraitScreenTurnsTheGridButTheLogNamesTheStoredOne) {
    desktop->updateScreen(mainDisplay, [](platform::sim::SimScreen& s) {
        s.frame = {0, 0, 900, 1440};
        s.visibleFrame = {0, 0, 900, 1415};
    });
    startEngine();
    notes = launchApp("Notes", {0, 25, 900, 700});
    openPicker();
    ASSERT_TRUE(picker().isOpen());
    EXPECT_EQ(picker().session->chosen, (PickerGrid{6, 4}));
    EXPECT_EQ(picker().session->grid, (PickerGrid{4, 6}));
    EXPECT_EQ(picker().model->grid.get(), (PickerGrid{4, 6}));
    EXPECT_EQ(logTexts().back(), "size picker: open on Notes " + std::to_string(notes.window) +
                                     ", screen 1, grid 6 \u00d7 4");
}

TEST_F(SizePickerTest, ReturnAndEnterCommitEscapeCancelsAndOtherKeysPassOn) {
    struct Case {
        const char* name;
        std::uint16_t key;
        bool closes;
        std::string outcome;
    };
    const Case cases[] = {
        {"return", 36, true, "placed Left half (leftHalf) at 0,0 720\u00d7875"},
        {"keypad enter", 76, true, "placed Left half (leftHalf) at 0,0 720\u00d7875"},
        {"escape", 53, true, "cancelled"},
        {"tab", 48, false, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        startEngine();
        notes = launchApp("Notes", {100, 100, 500, 400});
        openPicker();
        // Slide the selection over the left half: three columns, all rows.
        picker().select({0, 0}, {2, 3});
        key(c.key);
        EXPECT_EQ(picker().isOpen(), !c.closes);
        EXPECT_EQ(picker().lastOutcome, c.outcome);
        EXPECT_EQ(picker().handleKey(c.key, false), c.closes);
        glide();
        const bool placed = c.outcome.starts_with("placed");
        EXPECT_EQ(boundsOf(notes.window), placed ? kLeftHalfTopLeft : (Rect{100, 100, 500, 400}));
        if (c.outcome == "cancelled") {
            EXPECT_EQ(logTexts().back(), "size picker: cancelled");
        }
    }
}

TEST_F(SizePickerTest, ArrowsSlideTheSelectionAndShiftStretchesIt) {
    startEngine();
    // Under one cell: the top-left one of the 6 × 4 grid (240 × 218.75 points).
    notes = launchApp("Notes", {0, 25, 240, 219});
    openPicker();
    ASSERT_EQ(selection(), GridSelection::single({0, 0}));
    EXPECT_EQ(picker().model->title.get(), "1 \u00d7 1");
    EXPECT_FALSE(picker().model->isAction.get());

    const std::uint64_t shift = platform::EventModifierFlags::shift;
    struct Step {
        std::uint16_t key;
        std::uint64_t flags;
        GridSelection after;
    };
    const Step steps[] = {
        {123, 0, {{0, 0}, {0, 0}}},      // left: already at the edge
        {124, 0, {{1, 0}, {1, 0}}},      // right: slides
        {124, shift, {{1, 0}, {2, 0}}},  // shift-right: grows by one column
        {125, shift, {{1, 0}, {2, 1}}},  // shift-down: and one row
        {126, 0, {{1, 0}, {2, 1}}},      // up: the top row stops it
        {125, 0, {{1, 1}, {2, 2}}},      // down: slides
    };
    long shows = picker().preview->shows;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.key << " " << s.flags);
        key(s.key, s.flags);
        EXPECT_EQ(selection(), s.after);
        EXPECT_EQ(picker().model->selection.get(), s.after);
        EXPECT_EQ(picker().preview->shows, ++shows);
        ASSERT_TRUE(picker().session->pick);
        EXPECT_EQ(picker().preview->shownRect, picker().session->pick->rect);
    }
    EXPECT_EQ(picker().model->title.get(), "2 \u00d7 2");

    // Committed, the cells' rectangle is the outcome and the engine moves the window there.
    key(36);
    EXPECT_EQ(picker().lastOutcome, "placed 2 \u00d7 2 (cells 2 \u00d7 2) at 240,219 480\u00d7437");
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{240, 244, 480, 437}));
}

TEST_F(SizePickerTest, DraggingAcrossCellsMovesThePreviewAndTheReleasePlaces) {
    startEngine();
    notes = launchApp("Notes", {100, 100, 500, 400});
    openPicker();
    glide(0.5);

    down(cellPoint({1, 1}));
    ASSERT_TRUE(picker().session);
    EXPECT_TRUE(picker().session->dragging);
    EXPECT_EQ(selection(), GridSelection::single({1, 1}));
    std::vector<Rect> previews{*picker().preview->shownRect};
    for (GridCell cell : {GridCell{2, 1}, GridCell{3, 2}, GridCell{3, 3}}) {
        dragTo(cellPoint(cell));
        EXPECT_EQ(selection(), (GridSelection{{1, 1}, cell}));
        previews.push_back(*picker().preview->shownRect);
        EXPECT_NE(previews.back(), previews[previews.size() - 2]);
    }
    // Past the grid's right edge the last column is selected.
    const Point pastTheGrid{picker().window->frame().maxX() - 10, cellPoint({3, 3}).y};
    dragTo(pastTheGrid);
    EXPECT_EQ(selection(), (GridSelection{{1, 1}, {5, 3}}));
    up(pastTheGrid);

    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(picker().lastOutcome, "placed 5 \u00d7 3 (cells 5 \u00d7 3) at 240,0 1200\u00d7656");
    glide();
    EXPECT_EQ(boundsOf(notes.window), (Rect{240, 244, 1200, 656}));
}

TEST_F(SizePickerTest, APressAndReleaseOnOneCellPlacesThatCell) {
    startEngine();
    notes = launchApp("Notes", {100, 100, 500, 400});
    openPicker();
    glide(0.5);
    down(cellPoint({5, 0}));
    up(cellPoint({5, 0}));
    EXPECT_FALSE(picker().isOpen());
    EXPECT_EQ(picker().lastOutcome,
              "placed 1 \u00d7 1 (cells 1 \u00d7 1) at 1200,656 240\u00d7219");
    // A release with no press before it does nothing.
    picker().releaseCell();
    EXPECT_EQ(picker().lastOutcome,
              "placed 1 \u00d7 1 (cells 1 \u00d7 1) at 1200,656 240\u00d7219");
}

TEST_F(SizePickerTest, AClickElsewhereOrSwitchingAwayCancels) {
    struct Case {
        const char* name;
        std::function<void(SizePickerTest&)> act;
    };
    const Case cases[] = {
        {"a click in another application",
         [](SizePickerTest& t) {
             t.down({1300, 100});
             t.up({1300, 100});
         }},
        {"a right click in another application",
         [](SizePickerTest& t) {
             t.desktop->rightMouseDown({1300, 100});
             t.settle();
         }},
        {"another application comes to the front",
         [](SizePickerTest& t) {
             t.launchApp("Browser", {800, 500, 600, 300});
             t.settle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        startEngine();
        notes = launchApp("Notes", {100, 100, 500, 400});
        openPicker();
        ASSERT_TRUE(picker().isOpen());
        c.act(*this);
        EXPECT_FALSE(picker().isOpen());
        EXPECT_EQ(picker().lastOutcome, "cancelled");
        EXPECT_EQ(logTexts().back(), "size picker: cancelled");
        EXPECT_TRUE(picker().monitors.empty());
        EXPECT_FALSE(picker().preview->isShowing());
        glide(0.5);
        EXPECT_FALSE(picker().window->isVisible());
        EXPECT_EQ(boundsOf(notes.window), (Rect{100, 100, 500, 400}));
    }
}

TEST_F(SizePickerTest, OpeningDuringTheFadeOutKeepsThePanelUp) {
    startEngine();
    notes = launchApp("Notes", {100, 100, 500, 400});
    openPicker();
    glide(0.5);
    openPicker();  // the shortcut again: cancelled, the panel fades out
    EXPECT_FALSE(picker().isOpen());
    openPicker();  // and opens before the fade has ended
    ASSERT_TRUE(picker().isOpen());
    glide(0.5);
    SizePickerWindow& w = *picker().window;
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.alpha(), 1);
    EXPECT_NEAR(w.frame().midX(), kMainVisible.midX(), 0.5);
    EXPECT_EQ(picker().opens, 2);
}

TEST_F(SizePickerTest, WithThePickerGoneItsCallbacksDoNothing) {
    startEngine();
    notes = launchApp("Notes", {100, 100, 500, 400});
    openPicker();
    auto model = picker().model;
    std::function<bool(std::uint16_t, bool)> onKey = picker().window->onKey;
    auto onPress = model->onPress;
    // The picker closes, and its callbacks are cleared.
    picker().cancel();
    EXPECT_FALSE(model->onPress);
    EXPECT_FALSE(model->onRelease);
    EXPECT_FALSE(picker().window->onResign);
    // Kept from before, they hold the picker weakly: without it a key is not handled.
    engine->stop();
    engine.reset();
    EXPECT_FALSE(onKey(36, false));
    onPress({0, 0});
}

TEST(PickerPanelGridSize, FollowsTheAreasAspectWithinItsBounds) {
    struct Case {
        Rect usable, visible;
        platform::Size size;
    };
    const Case cases[] = {
        // 0.3 × 1440 = 432 across; 875 tall keeps the aspect.
        {{0, 0, 1440, 875}, {0, 0, 1440, 875}, {432, 263}},
        // A narrow screen: at least 360 across.
        {{0, 0, 1024, 768}, {0, 0, 1024, 768}, {360, 270}},
        // A wide one: at most 520 across.
        {{0, 0, 3840, 2160}, {0, 0, 3840, 2160}, {520, 293}},
        // Portrait: 360 across, as tall as the aspect makes it…
        {{0, 0, 900, 1415}, {0, 0, 900, 1415}, {360, 566}},
        // …but at most half the visible height, the width then following the aspect.
        {{0, 0, 600, 1400}, {0, 0, 1200, 800}, {171, 400}},
        // A low screen: the cap is never below 200.
        {{0, 0, 1440, 300}, {0, 0, 1440, 300}, {432, 90}},
        {{0, 0, 400, 390}, {0, 0, 400, 390}, {205, 200}},
        // An area without height counts as one point tall.
        {{0, 0, 1440, 0}, {0, 0, 1440, 875}, {432, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable << " in " << c.visible);
        EXPECT_EQ(pickerPanelGridSize(c.usable, c.visible), c.size);
    }
}

TEST(SizePickerRectText, CutsEachNumberTowardZero) {
    EXPECT_EQ(KestaSizePicker::rectText({0, 25, 960, 700}), "0,25 960\u00d7700");
    EXPECT_EQ(KestaSizePicker::rectText({320.9, 400.5, 600.99, 500.01}), "320,400 600\u00d7500");
    EXPECT_EQ(KestaSizePicker::rectText({-10.7, -0.5, 1, 0}), "-10,0 1\u00d70");
}

}  // namespace
}  // namespace kesta
