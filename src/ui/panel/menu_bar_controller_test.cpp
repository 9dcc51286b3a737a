// The menu-bar controller on the simulated desktop: where the panel goes, how it
// opens, what closes it, and the icon's look.
#include "ui/panel/menu_bar_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "platform/clock.h"
#include "platform/events.h"
#include "ui/panel/panel_test_support.h"
#include "view/scale_effect.h"
#include "view/windows/application.h"
#include "view/windows/status_item.h"

namespace ui {
namespace {

using kesta::MenuBarController;
using platform::Rect;
using platform::Size;
namespace Flags = platform::EventModifierFlags;

TEST(MenuBarPlacement, CentresUnderTheIconWithinTheScreen) {
    struct Case {
        const char* name;
        Rect icon;  // the status item's window, bottom-left global
        Rect area;  // the screen's visible frame
        double cardLeft, cardRight;
    };
    const Size window{460, 500};
    const Case cases[] = {
        {"in the middle", {700, 876, 24, 24}, {0, 0, 1440, 876}, 712 - 182, 712 + 182},
        {"near the right end", {1420, 876, 24, 24}, {0, 0, 1440, 876}, 1432 - 364, 1432},
        {"near the left end", {2, 876, 24, 24}, {0, 0, 1440, 876}, 8, 8 + 364},
        // Narrower than the card: the right bound wins.
        {"a narrow area", {100, 876, 24, 24}, {0, 0, 300, 876}, 300 - 8 - 364, 300 - 8},
        {"no screen", {100, 876, 24, 24}, {}, -8 - 364, -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect f = MenuBarController::placement(window, c.icon, c.area);
        EXPECT_EQ(f.size, window);
        EXPECT_DOUBLE_EQ(f.minX() + 48, c.cardLeft);
        EXPECT_DOUBLE_EQ(f.maxX() - 48, c.cardRight);
        // The card's top 6 below the icon, the window's 24 above that.
        EXPECT_DOUBLE_EQ(f.maxY(), c.icon.minY() - 6 + 24);
    }
}

class MenuBarControllerTest : public testing_support::PanelFixture {};

TEST_F(MenuBarControllerTest, OpensUnderTheIconFadingInAndGrowingFromItsTop) {
    launchApp("com.example.mail", "Mail");
    start();
    const double t0 = platform::mediaTime();
    clickAt(iconPoint());
    ASSERT_TRUE(menuBar().isPanelOpen());
    view::Window* w = menuBar().panelWindow();
    const Rect icon = *menuBar().statusButton()->buttonWindowFrame();
    EXPECT_EQ(w->frame().width(), 460);
    EXPECT_EQ(w->frame().maxY(), icon.minY() - 6 + 24);
    EXPECT_EQ(menuBar().panelTop(), w->frame().maxY());
    EXPECT_TRUE(w->isKey());
    EXPECT_FALSE(view::Application::shared().isActive());  // a non-activating panel
    EXPECT_EQ(w->level(), 101);
    // The card is the window less its margins.
    const view::Element* card = w->host().find("card");
    ASSERT_TRUE(card);
    EXPECT_EQ(w->frame().height(), card->frame.height() + 108);
    EXPECT_EQ(card->frame.width(), 364);
    const view::Element* scale = w->host().find("panel.scale");
    ASSERT_TRUE(scale);
    EXPECT_NEAR(view::shownScale(*scale), 0.94, 1e-6);
    EXPECT_LT(w->alpha(), 0.05);
    const double top = card->frame.minY();
    advance(0.1);
    const double omega = 2 * M_PI / 0.24, t = platform::mediaTime() - t0;
    EXPECT_NEAR(view::shownScale(*w->host().find("panel.scale")), 1 - 0.06 * std::exp(-omega * t) * (1 + omega * t),
                2e-3);
    EXPECT_NEAR(view::shownScale(*w->host().find("panel.scale")), 0.984, 3e-3);
    EXPECT_EQ(w->host().find("card")->frame.minY(), top);  // the anchor is the top edge
    advance(0.1);
    EXPECT_EQ(w->alpha(), 1);
    EXPECT_EQ(menuBar().monitorCount(), 2u);
}

// The panel at its tallest (the Accessibility module and the front app row shown)
// fits the visible frame under the icon, less the inset at its bottom: the middle
// scrolls, and "Quit Orrinvel Kesta" is on screen and takes a click.
TEST_F(MenuBarControllerTest, TheCardFitsTheVisibleFrameAndQuitStaysReachable) {
    // Each screen keeps its top (and the menu bar) at 900: only its bottom moves.
    struct Case {
        const char* name;
        double screenHeight, visibleHeight;
        bool scrolls;
    };
    const Case cases[] = {
        {"a 900-point screen with a 875-point visible frame", 900, 875, true},
        {"a short screen", 700, 675, true},
        {"a tall screen", 1600, 1575, false},
    };
    desktop->setTrusted(false);
    launchApp("com.example.mail", "Mail");
    const auto id = desktop->simScreens().front().displayID;
    bool started = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double bottom = 900 - c.screenHeight;
        desktop->updateScreen(id, [&](platform::sim::SimScreen& s) {
            s.frame = {0, bottom, 1440, c.screenHeight};
            s.visibleFrame = {0, bottom, 1440, c.visibleHeight};
        });
        run();
        if (!std::exchange(started, true)) start();
        clickIcon();
        ASSERT_TRUE(menuBar().isPanelOpen());
        view::Window* w = menuBar().panelWindow();
        EXPECT_TRUE(w->host().find("access.open"));
        EXPECT_TRUE(w->host().find("front"));
        const view::Element* card = w->host().find("card");
        const view::Element* quit = w->host().find("footer.quit");
        const view::Element* scroll = w->host().find("panel.scroll");
        ASSERT_TRUE(card && quit && scroll);
        const Rect f = w->frame();
        auto global = [&](Rect r) { return Rect{f.minX() + r.minX(), f.maxY() - r.maxY(), r.width(), r.height()}; };
        EXPECT_GE(global(card->frame).minY(), bottom + 8) << global(card->frame);
        EXPECT_DOUBLE_EQ(global(card->frame).maxY(), 875 - 6);
        EXPECT_EQ(scroll->node().dumpProperties(*scroll).find("bounces=yes") != std::string::npos, c.scrolls)
            << scroll->node().dumpProperties(*scroll);
        const Rect q = global(quit->frame);
        EXPECT_GE(q.minY(), bottom + 8);
        const int before = terminations;
        clickAt({q.midX(), q.midY()});
        EXPECT_EQ(terminations, before + 1);
        menuBar().closePanel();
        run();
    }
}

TEST_F(MenuBarControllerTest, KeysEscCommandCommaAndCommandQ) {
    start();
    struct Case {
        const char* name;
        std::uint16_t key;
        std::uint64_t flags;
        bool closes;
        int settings, quits;
    };
    const Case cases[] = {
        {"Esc", 53, 0, true, 0, 0},
        {"Esc with Shift", 53, Flags::shift, true, 0, 0},
        {"Command-comma", 43, Flags::command, true, 1, 0},
        {"Command-Shift-comma", 43, Flags::command | Flags::shift, false, 0, 0},
        {"Command-comma with Caps Lock", 43, Flags::command | Flags::capsLock, false, 0, 0},
        {"Command-Q", 12, Flags::command, false, 0, 1},
        {"Command-Q with Caps Lock", 12, Flags::command | Flags::capsLock, false, 0, 0},
        {"a letter", 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settingsShown = terminations = 0;
        if (!menuBar().isPanelOpen()) clickIcon();
        ASSERT_TRUE(menuBar().isPanelOpen());
        const size_t before = desktop->inputDeliveries().size();
        desktop->pressKey(c.key, c.flags);
        run();
        EXPECT_EQ(menuBar().isPanelOpen(), !c.closes);
        EXPECT_EQ(settingsShown, c.settings);
        EXPECT_EQ(terminations, c.quits);
        EXPECT_GT(desktop->inputDeliveries().size(), before);
        if (c.closes) EXPECT_EQ(menuBar().monitorCount(), 0u);
    }
}

TEST_F(MenuBarControllerTest, ClicksElsewhereCloseAndTheIconClosesOnce) {
    const pid_t other = desktop->launch({.bundleIdentifier = "com.example.notes", .localizedName = "Notes"});
    desktop->addWindow({.pid = other, .bounds = {100, 300, 300, 300}, .title = "Notes"});
    desktop->activate(other);
    run();
    start();
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    // Inside the card: stays.
    clickPanel("header");
    EXPECT_TRUE(menuBar().isPanelOpen());
    // In another app's window clear of the panel: closes.
    clickAt({200, 900 - 450});

    EXPECT_FALSE(menuBar().isPanelOpen());
    EXPECT_EQ(menuBar().monitorCount(), 0u);
    // The icon opens it and, clicked again, closes it without reopening.
    advance(0.5);
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    advance(0.5);
    clickIcon();
    EXPECT_FALSE(menuBar().isPanelOpen());
    advance(0.5);
    run();
    EXPECT_FALSE(menuBar().isPanelOpen());
}

TEST_F(MenuBarControllerTest, EveryOpeningBuildsAFreshPanel) {
    start();
    clickIcon();
    hoverPanel("tile.leftHalf");
    view::Window* first = menuBar().panelWindow();
    EXPECT_NE(first->host().accessibilityDump().find("Left half"), std::string::npos);
    advance(0.6);
    EXPECT_EQ(view::Application::shared().tooltip(), "Left half");
    desktop->pressKey(53);
    run();
    // The tooltip goes with the panel.
    EXPECT_FALSE(view::Application::shared().tooltip());
    advance(0.5);
    desktop->mouseMove({10, 10});
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    EXPECT_NE(panelDump().find("Click one to move the front window"), std::string::npos);
}

TEST_F(MenuBarControllerTest, TheFrontAppRowKeepsTheTopEdgeAndMovesTheBottom) {
    // Room under the icon for the whole card with the row: the screen reaches
    // further down, its top (and the menu bar) where they were.
    const auto id = desktop->simScreens().front().displayID;
    desktop->updateScreen(id, [](platform::sim::SimScreen& s) {
        s.frame = {0, -300, 1440, 1200};
        s.visibleFrame = {0, -300, 1440, 1176};
    });
    run();
    start();
    clickIcon();
    view::Window* w = menuBar().panelWindow();
    const Rect before = w->frame();
    const int writes = menuBar().frameWrites();
    launchApp("com.example.mail", "Mail");
    run();
    const Rect after = w->frame();
    EXPECT_EQ(after.maxY(), before.maxY());
    EXPECT_NEAR(after.height() - before.height(), 56.5, 1e-9);
    EXPECT_EQ(after.minX(), before.minX());
    EXPECT_EQ(menuBar().frameWrites(), writes + 1);
    // A change within the tolerance moves nothing.
    menuBar().resizePanel();
    EXPECT_EQ(menuBar().frameWrites(), writes + 1);
}

TEST_F(MenuBarControllerTest, TheIconLooksDisabledUnlessRunning) {
    start();
    view::StatusItem* button = menuBar().statusButton();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->appearsDisabled());
    const int writes = button->appearsDisabledWrites();
    EXPECT_EQ(button->toolTip(), "Orrinvel Kesta: " + controller->state->statusLine());
    EXPECT_EQ(button->accessibilityValue(), controller->state->statusLine());
    struct Step {
        const char* name;
        std::function<void()> change;
        bool disabled;
    };
    const Step steps[] = {
        {"off", [&] { preferences->setEnabled(false); }, true},
        {"on", [&] { preferences->setEnabled(true); }, false},
        {"no Accessibility", [&] { desktop->setTrusted(false); }, true},
        {"Accessibility back", [&] { desktop->setTrusted(true); }, false},
        {"locked", [&] { desktop->setScreenLocked(true); }, true},
        {"unlocked", [&] { desktop->setScreenLocked(false); }, false},
    };
    int expected = writes;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        run();
        controller->recheck();
        controller->refreshState();
        run();
        ++expected;
        EXPECT_EQ(button->appearsDisabled(), s.disabled) << controller->state->statusLine();
        EXPECT_EQ(button->appearsDisabledWrites(), expected);
        EXPECT_EQ(button->toolTip(), "Orrinvel Kesta: " + controller->state->statusLine());
        // An unchanged state writes nothing.
        controller->refreshState();
        EXPECT_EQ(button->appearsDisabledWrites(), expected);
    }
    // A second install changes nothing.
    orrinvel::MenuBarIcon* icon = menuBar().icon();
    menuBar().install(*controller);
    EXPECT_EQ(menuBar().icon(), icon);
    EXPECT_EQ(button->accessibilityLabel(), "Orrinvel Kesta");
}

TEST_F(MenuBarControllerTest, OpenAccessibilityClosesThePanelFirst) {
    desktop->setTrusted(false);
    start();
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    clickPanel("access.open");
    EXPECT_EQ(accessibilityOpens, 1);
    EXPECT_FALSE(accessibilityOpenedWhilePanelOpen);
    EXPECT_FALSE(menuBar().isPanelOpen());
}

TEST_F(MenuBarControllerTest, ClosingIsSafeWithNothingOpenAndAfterTheControllerIsGone) {
    start();
    menuBar().closePanel();
    clickIcon();
    ASSERT_TRUE(menuBar().isPanelOpen());
    MenuBarController::resetShared();
    run();
    desktop->pressKey(53);
    clickAt({700, 100});
    run();
}

}  // namespace
}  // namespace ui
