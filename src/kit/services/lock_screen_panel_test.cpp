// The lock-screen window on a real panel of the simulated desktop.
#include "kit/services/lock_screen_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/controls.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace orrinvel {
namespace {

using platform::Rect;
using platform::sim::SimDesktop;

class LockScreenPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        view::Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
        other =
            desktop->launch({.bundleIdentifier = "com.example.other", .localizedName = "Other"});
        desktop->addWindow(
            {.pid = other, .bounds = {0, 24, 800, 576}, .title = std::string("Other")});
        desktop->activate(other);
        window = LockScreenWindow::make(
            view::Button("Tap", [this] { ++taps; })
                .frame({.maxWidth = view::infinity, .maxHeight = view::infinity})
                .background(view::ColorFill(view::ColorValue(view::Color::rgb255(200, 60, 40)))),
            {100, 100, 300, 120});
        ASSERT_TRUE(window);
        panel = &static_cast<LockScreenPanel&>(window->panel()).window();
    }
    bool onDesktop() const {
        auto order = desktop->windowOrder();
        return panel->windowNumber() != 0 &&
               std::find(order.begin(), order.end(), panel->windowNumber()) != order.end();
    }
    void click(platform::Point p) {
        desktop->mouseDown(p);
        desktop->mouseUp(p);
        platform::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
    std::unique_ptr<LockScreenWindow> window;
    view::Window* panel = nullptr;
    int taps = 0;
};

TEST_F(LockScreenPanelTest, WithoutTheFlagNothingShowsLockedOrNot) {
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        desktop->setScreenLocked(locked);
        EXPECT_FALSE(window->show({50, 60, 200, 80}, false));
        EXPECT_FALSE(onDesktop());
        EXPECT_FALSE(window->isOnLockScreen());
    }
}

TEST_F(LockScreenPanelTest, WithTheFlagAnOrdinaryPanelAboveEveryOtherWindow) {
    desktop->setScreenLocked(true);  // this desktop has no space above the shield
    EXPECT_FALSE(window->show({50, 60, 200, 80}, true));
    ASSERT_TRUE(onDesktop());
    EXPECT_EQ(desktop->windowOrder().front(), panel->windowNumber());
    auto w = desktop->window(panel->windowNumber());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->bounds, (Rect{50, 600 - 140, 200, 80}));
    EXPECT_EQ(w->layer, LockScreenWindow::lockScreenLevel());
    EXPECT_FALSE(panel->isKey());
    EXPECT_FALSE(view::Application::shared().isActive());

    view::CairoSurface desk(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600));
    view::CairoContext cr(cairo_create(desk.get()));
    cairo_set_source_rgb(cr.get(), 0.1, 0.1, 0.15);
    cairo_paint(cr.get());
    view::Application::shared().compositeWindows(cr.get(), {0, 0, 800, 600}, 1);
    if (const char* dir = std::getenv("KESTA_TEST_PNG_DIR"))
        cairo_surface_write_to_png(desk.get(),
                                   (std::string(dir) + "/lock-screen-panel.png").c_str());
    EXPECT_EQ(view::testing_support::pixelAt(desk.get(), 60, 600 - 70).r, 200);

    window->hide();
    EXPECT_FALSE(onDesktop());
    EXPECT_FALSE(window->isOnLockScreen());
}

TEST_F(LockScreenPanelTest, ClicksPassThroughUntilThePanelIsMadeInteractive) {
    EXPECT_FALSE(window->isInteractive());
    window->show({50, 60, 200, 80}, true);
    click({150, 100});
    EXPECT_EQ(taps, 0);
    auto deliveries = desktop->inputDeliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_EQ(deliveries.back().pid, other) << "the window below takes the click";
    window->setIsInteractive(true);
    click({150, 100});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(desktop->inputDeliveries().back().pid, desktop->ownPid());
    EXPECT_FALSE(panel->isKey()) << "it never becomes key";
}

}  // namespace
}  // namespace orrinvel
