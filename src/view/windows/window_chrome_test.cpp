// A window whose content runs under a transparent title bar and a toolbar: the
// band it leaves, the standard buttons, a clear background, dragging by the
// background and a window kind that rounds its own corners.
#include <gtest/gtest.h>

#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/test_support.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace view {
namespace {

using platform::sim::SimDesktop;
using testing_support::pixelAt;

class WindowChromeTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop = SimDesktop::reset();
        Application::reset();
        desktop->addScreen({.frame = {0, 0, 800, 600}, .visibleFrame = {0, 0, 800, 576}});
    }
    void run() { platform::RunLoop::main().runUntilIdle(); }
    std::shared_ptr<SimDesktop> desktop;
};

constexpr std::uint32_t kFullSize =
    StyleMask::titled | StyleMask::closable | StyleMask::fullSizeContentView;

TEST_F(WindowChromeTest, ATransparentTitleBarLeavesTheContentTheWholeWindow) {
    struct Case {
        std::optional<ToolbarStyle> toolbar;
        double band;
    };
    for (const Case& c : {Case{std::nullopt, 28}, Case{ToolbarStyle::unified, 52},
                          Case{ToolbarStyle::unifiedCompact, 38}}) {
        SCOPED_TRACE(c.band);
        Window w({.frame = {100, 100, 300, 200}, .styleMask = kFullSize, .title = "Hidden"});
        w.setTitlebarAppearsTransparent(true);
        w.setTitleVisibility(TitleVisibility::hidden);
        w.setBackgroundColor(ColorValue(Color::clear()));
        if (c.toolbar) {
            w.setToolbar(Toolbar{"main"});
            w.setToolbarStyle(*c.toolbar);
        }
        w.setContent(
            Rectangle().fill(ColorValue(Color::rgb255(0, 0, 200))).frame(40, 40).id("body"));
        EXPECT_EQ(w.titlebarHeight(), c.band);
        EXPECT_EQ(w.host().environment().safeArea.top, c.band);
        // The content is laid out below the band; nothing is drawn where it leaves clear.
        EXPECT_EQ(w.host().find("body")->frame.minY(), c.band + (200 - c.band - 40) / 2);
        CairoSurface s = w.render(1);
        EXPECT_EQ(pixelAt(s.get(), 150, 5).a, 0);
        EXPECT_EQ(pixelAt(s.get(), 150, 190).a, 0);
        // The standard buttons, centred in the band; close closes.
        auto ax = w.host().accessibilityDump();
        EXPECT_NE(ax.find("\"close button\""), std::string::npos) << ax;
        EXPECT_GT(pixelAt(s.get(), 20, static_cast<int>(c.band / 2)).a, 200);
        bool closed = false;
        w.onClose = [&] { closed = true; };
        w.orderFront();
        w.handlePointer({.kind = PointerEvent::Kind::down, .location = {20, c.band / 2}});
        w.handlePointer({.kind = PointerEvent::Kind::up, .location = {20, c.band / 2}});
        EXPECT_TRUE(closed);
    }
}

TEST_F(WindowChromeTest, RoundedCornersAndBackgroundDragsAreTheWindowKindsOwn) {
    struct Rounded : Window {
        Rounded() : Window({.frame = {100, 100, 300, 200}, .styleMask = kFullSize}) {}
        std::optional<double> cornerRadiusOverride() const override { return 20; }
    };
    Rounded w;
    w.setMovableByWindowBackground(true);
    w.setContent(ColorFill(ColorValue(Color::rgb255(0, 200, 0))));
    w.orderFront();
    EXPECT_EQ(desktop->window(w.windowNumber())->cornerRadius, 20);
    // Top-left of the window on the window server: (100, 300).
    desktop->mouseDown({101, 600 - 301});
    desktop->mouseUp({101, 600 - 301});
    run();
    EXPECT_EQ(desktop->inputDeliveries().back().pid, 0);  // nobody: the desktop behind
    desktop->mouseDown({200, 600 - 400});
    desktop->mouseDrag({230, 600 - 390});
    desktop->mouseUp({230, 600 - 390});
    run();
    EXPECT_EQ(w.frame(), Rect(130, 110, 300, 200));
    // Not movable: the same drag leaves it.
    w.setMovableByWindowBackground(false);
    desktop->mouseDown({250, 600 - 400});
    desktop->mouseDrag({280, 600 - 390});
    desktop->mouseUp({280, 600 - 390});
    run();
    EXPECT_EQ(w.frame(), Rect(130, 110, 300, 200));
}

// The standard buttons: shown when the style mask has close or minimise, each
// acting only where the mask (and, for zoom, the window's setting) allows it.
TEST_F(WindowChromeTest, TheTitleBarButtonsActAsTheStyleMaskAllows) {
    using SM = std::uint32_t;
    constexpr SM kAll = StyleMask::titled | StyleMask::closable | StyleMask::miniaturizable | StyleMask::resizable;
    struct Case {
        const char* name;
        SM mask;
        bool transparent;
        bool zoomEnabled;
        bool shown, closes, minimises, zooms;
    };
    const Case cases[] = {
        {"plain title bar", kAll, false, true, true, true, true, true},
        {"full-size content, zoom off", kAll | StyleMask::fullSizeContentView, false, false, true, true, true, false},
        {"transparent, close only", kFullSize, true, true, true, true, false, false},
        {"a sheet's mask", StyleMask::titled | StyleMask::resizable | StyleMask::fullSizeContentView, false, true, false,
         false, false, false},
        {"borderless", StyleMask::borderless, false, true, false, false, false, false},
    };
    const Rect start{100, 100, 300, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each button is tried on a fresh window: close and minimise take it off screen.
        auto make = [&] {
            auto w = std::make_unique<Window>(Window::Options{.frame = start, .styleMask = c.mask, .title = "T"});
            w->attributes.zoomButtonEnabled = c.zoomEnabled;
            if (c.transparent) w->setTitlebarAppearsTransparent(true);
            w->setContent(ColorFill(ColorValue(Color::rgb255(0, 0, 200))));
            w->makeKeyAndOrderFront();
            return w;
        };
        auto click = [](Window& w, double x) {
            w.handlePointer({.kind = PointerEvent::Kind::down, .location = {x, kTitleBarHeight / 2}});
            w.handlePointer({.kind = PointerEvent::Kind::up, .location = {x, kTitleBarHeight / 2}});
        };
        {
            auto w = make();
            EXPECT_EQ(w->titlebarButtons().shown, c.shown);
            const auto ax = w->host().accessibilityDump();
            EXPECT_EQ(ax.find("\"minimize button\"") != std::string::npos, c.shown) << ax;
            bool closed = false;
            w->onClose = [&] { closed = true; };
            click(*w, 20);
            EXPECT_EQ(closed, c.closes);
        }
        {
            auto w = make();
            click(*w, 40);
            EXPECT_EQ(w->isMiniaturized(), c.minimises);
            EXPECT_EQ(desktop->window(w->windowNumber())->minimized, c.minimises);
            // A minimised window gives up the keys.
            EXPECT_EQ(w->isKey(), !c.minimises);
        }
        {
            auto w = make();
            click(*w, 60);
            EXPECT_EQ(w->frame(), c.zooms ? Rect(0, 0, 800, 576) : start);
            click(*w, 60);
            EXPECT_EQ(w->frame(), start);
        }
    }
}

}  // namespace
}  // namespace view
