// The settings window and its chrome on the simulated desktop: how the window is
// made, what the desktop's picture shows through its clear corners and glass,
// where drags move it, and the glass and rim in both appearances.
#include "kit/house/settings_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <type_traits>

#include "kit/house/controls.h"
#include "kit/house/palette.h"
#include "kit/house/window_chrome.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_desktop_png.h"
#include "view/host.h"
#include "view/test_support.h"
#include "view/windows/application.h"

namespace house {
namespace {

using namespace view;
using platform::sim::SimDesktop;
using testing_support::Pixel;
using testing_support::pixelAt;

static_assert(!std::is_constructible_v<HouseSettingsWindow, Window::Options>,
              "the window is made only from a toolbar identifier and a size");

class SettingsWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
        other =
            desktop->launch({.bundleIdentifier = "com.example.notes", .localizedName = "Notes"});
        otherWindow = desktop->addWindow(
            {.pid = other, .bounds = {20, 20, 1000, 850}, .title = std::string("List")});
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    // The desktop's picture at one point per pixel: its pixel at a window-server point.
    Pixel desktopPixel(Point topLeft) {
        auto file = std::filesystem::path(::testing::TempDir()) / "settings-window-desktop.png";
        EXPECT_TRUE(platform::sim::writeDesktopPNG(*desktop, file, 1).ok());
        CairoSurface s(cairo_image_surface_create_from_png(file.c_str()));
        Pixel p =
            pixelAt(s.get(), static_cast<int>(20 + topLeft.x), static_cast<int>(20 + topLeft.y));
        p.a = 255;  // a picture of the desktop is opaque
        return p;
    }
    // Bottom-left global point of a window-server point.
    static Point global(Point topLeft) { return {topLeft.x, 900 - topLeft.y}; }

    std::shared_ptr<SimDesktop> desktop;
    pid_t other = 0;
    platform::WindowID otherWindow = 0;
};

TEST_F(SettingsWindowTest, IsMadeWithTheTransparentTitleBarAndUnifiedToolbar) {
    HouseSettingsWindow w("app.quennorbask.kesta.settings", 820, 700);
    EXPECT_EQ(w.styleMask(), 0x800Fu);
    EXPECT_EQ(w.frame(), Rect(0, 0, 820, 700));
    EXPECT_TRUE(w.titlebarAppearsTransparent());
    EXPECT_EQ(w.titleVisibility(), TitleVisibility::hidden);
    EXPECT_FALSE(w.isOpaque());
    EXPECT_TRUE(w.isMovableByWindowBackground());
    ASSERT_TRUE(w.toolbar().has_value());
    EXPECT_EQ(w.toolbar()->identifier, "app.quennorbask.kesta.settings");
    EXPECT_EQ(w.toolbarStyle(), ToolbarStyle::unified);
    EXPECT_EQ(w.titlebarSeparatorStyle(), TitlebarSeparatorStyle::none);
    EXPECT_EQ(w.title(), "");
    EXPECT_EQ(w.cornerRadius(), 30);
    EXPECT_EQ(w.cornerRadiusOverride(), 30);
    // The content runs under the toolbar band; its safe area keeps clear of it.
    EXPECT_EQ(w.host().environment().safeArea.top, 52);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SettingsWindowTest, ASubclassChangesTheRadiusThroughOneFunction) {
    struct Tighter : HouseSettingsWindow {
        Tighter() : HouseSettingsWindow("t", 400, 300) {}
        double cornerRadius() const override { return 12; }
    };
    Tighter w;
    EXPECT_EQ(w.cornerRadiusOverride(), 12);
    w.setFrame({100, 100, 400, 300});
    w.orderFront();
    EXPECT_EQ(desktop->window(w.windowNumber())->cornerRadius, 12);
}

TEST_F(SettingsWindowTest, CornersShowTheWindowBehindAndTheGlassShowsOverIt) {
    HouseSettingsWindow w("settings", 820, 700);
    w.setContent(HouseWindowGlass{30});
    w.setFrame({300, 900 - 150 - 700, 820, 700});
    w.orderFront();
    run();
    // The other window alone, beside this one, to compare with.
    const Pixel behind = desktopPixel({250, 400});
    const Pixel corner = desktopPixel({302, 152});
    EXPECT_EQ(corner.r, behind.r);
    EXPECT_EQ(corner.g, behind.g);
    EXPECT_EQ(corner.b, behind.b);
    // Canvas at 70 % over the other window, under the title bar too.
    for (Point p : {Point{330, 180}, Point{600, 160}, Point{600, 450}}) {
        SCOPED_TRACE(testing::Message() << p);
        const Pixel glass = desktopPixel(p);
        EXPECT_NEAR(glass.r, 246 * 0.7 + behind.r * 0.3, 2);
        EXPECT_NEAR(glass.g, 247 * 0.7 + behind.g * 0.3, 2);
        EXPECT_NEAR(glass.b, 251 * 0.7 + behind.b * 0.3, 2);
    }
    // The pointer at the corner reaches the other application's window.
    desktop->mouseDown(global({302, 152}));
    desktop->mouseUp(global({302, 152}));
    run();
    ASSERT_FALSE(desktop->inputDeliveries().empty());
    EXPECT_EQ(desktop->inputDeliveries().back().pid, other);
    desktop->mouseDown(global({600, 450}));
    desktop->mouseUp(global({600, 450}));
    run();
    EXPECT_EQ(desktop->inputDeliveries().back().pid, desktop->ownPid());
}

TEST_F(SettingsWindowTest, ADragOnTheGlassMovesTheWindowAndOneOnASwitchDoesNot) {
    bool on = false;
    HouseSettingsWindow w("settings", 820, 700);
    w.setContent(
        ZStack(Alignment::center(), HouseWindowGlass{30},
               HouseSwitchControl(
                   {.title = "Snap", .isOn = Binding<bool>::of(on), .width = 40, .height = 24})));
    w.setFrame({100, 900 - 100 - 700, 820, 700});
    w.orderFront();
    run();
    struct Case {
        const char* name;
        Point start;  // in the window, top-left
        bool moves;
    };
    for (const Case& c : {Case{"glass", {200, 400}, true}, Case{"switch", {410, 376}, false}}) {
        SCOPED_TRACE(c.name);
        const Rect before = w.frame();
        const Point at{before.minX() + c.start.x, 900 - before.maxY() + c.start.y};
        desktop->mouseMove(global(at));
        desktop->mouseDown(global(at));
        desktop->mouseDrag(global({at.x + 20, at.y + 10}));
        desktop->mouseDrag(global({at.x + 50, at.y + 40}));
        desktop->mouseUp(global({at.x + 50, at.y + 40}));
        run();
        const Rect expected = c.moves ? before.offsetBy(50, -40) : before;
        EXPECT_EQ(w.frame(), expected);
        EXPECT_EQ(desktop->window(w.windowNumber())->bounds.origin,
                  Point(expected.minX(), 900 - expected.maxY()));
    }
    EXPECT_FALSE(on);  // a press that drags off the switch is no click
}

TEST(WindowChrome, GlassIsTranslucentInBothAppearancesAndCoversTheSafeArea) {
    struct Case {
        Appearance appearance;
        int alpha;
        int r, g, b;
    };
    for (const Case& c :
         {Case{Appearance::light, 179, 246, 247, 251}, Case{Appearance::dark, 216, 28, 31, 42}}) {
        SCOPED_TRACE(appearanceName(c.appearance));
        ViewHost host;
        Environment env;
        env.appearance = c.appearance;
        env.safeArea.top = 52;
        host.setEnvironment(env);
        host.setRoot(HouseWindowGlass{30});
        CairoSurface s = host.render({400, 300}, 1);
        for (auto [x, y] : {std::pair{200, 10}, std::pair{200, 150}}) {
            Pixel p = pixelAt(s.get(), x, y);
            EXPECT_NEAR(p.a, c.alpha, 1) << x << "," << y;
            EXPECT_NEAR(p.r, c.r, 1);
            EXPECT_NEAR(p.g, c.g, 1);
            EXPECT_NEAR(p.b, c.b, 1);
        }
        // Rounded: the very corner stays clear.
        EXPECT_EQ(pixelAt(s.get(), 1, 1).a, 0);
    }
}

TEST(WindowChrome, RimHighlightStopsAt22PercentAndTakesNoClicks) {
    ViewHost host;
    host.setRoot(HouseWindowRim{30});
    CairoSurface s = host.render({400, 300}, 1);
    // The left edge: highlight and border near the top, the border alone lower down.
    const int high = pixelAt(s.get(), 0, 40).a, low = pixelAt(s.get(), 0, 150).a;
    EXPECT_GT(high, low);
    EXPECT_EQ(pixelAt(s.get(), 0, 0.22 * 300 + 3).a, low);
    EXPECT_GT(low, 0);  // the hairline border goes all the way round
    EXPECT_EQ(pixelAt(s.get(), 200, 150).a, 0);
    EXPECT_EQ(host.hitTest({200, 150}), nullptr);
    EXPECT_EQ(host.hitTest({0.5, 150}), nullptr);
}

}  // namespace
}  // namespace house
