// The tray icon against a small system tray of the test's own (on Xvfb): it asks to
// be docked with its XEmbed information, draws the icon once docked, reports a click
// with its place on the screen, and docks again into a tray that takes over.

#include "platform/x11/x11_tray_icon.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/x11/x11_test_desktop.h"
#include "testing/test_tray.h"

namespace {

using namespace platform;
using namespace platform::x11;
using platform::testing_support::TestTray;

// How many of the window's pixels are closer to black than to the tray's white.
int inkedPixels(Connection& c, xcb_window_t window) {
    xcb_connection_t* x = c.raw();
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 24, 24, ~0u), nullptr));
    if (!image) return 0;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int n = xcb_get_image_data_length(image.get()) / 4;
    int inked = 0;
    for (int i = 0; i < n; ++i) inked += (pixels[i] & 0xff) < 0x80;
    return inked;
}

class X11TrayIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VirtualClock::uninstall();
        std::string why;
        x_ = x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, false},
                                              &why);
        ASSERT_TRUE(x_) << why;
    }
    TrayIconOptions options() {
        TrayIconOptions o;
        o.display = x_->display();
        // A black square, half of it clear.
        o.icon.width = 4;
        o.icon.height = 4;
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t a = i % 4 < 2 ? 255 : 0;
            o.icon.argb.insert(o.icon.argb.end(), {a, 0, 0, 0});
        }
        o.onClick = [this](const PixelRect& at) { clicks_.push_back(at); };
        o.onDocked = [this](bool docked) { dockings_.push_back(docked); };
        return o;
    }
    std::unique_ptr<x11::testing::TestDesktop> x_;
    std::vector<PixelRect> clicks_;
    std::vector<bool> dockings_;
};

TEST_F(X11TrayIconTest, WithoutATrayThereIsNothingToDockInto) {
    auto icon = X11TrayIcon::dock(options());
    ASSERT_FALSE(icon);
    EXPECT_NE(icon.error().find("_NET_SYSTEM_TRAY_S0"), std::string::npos) << icon.error();
}

TEST_F(X11TrayIconTest, DocksDrawsAndReportsAClickWithItsPlace) {
    TestTray tray(x_->display(), {900, 0, 200, 30});
    ASSERT_TRUE(tray.ready());
    auto icon = X11TrayIcon::dock(options());
    ASSERT_TRUE(icon) << icon.error();
    auto docked = tray.dockNext(10);
    ASSERT_TRUE(docked);
    EXPECT_EQ(*docked, (*icon)->window());
    Connection& c = tray.connection();
    auto info = c.property(*docked, c.intern("_XEMBED_INFO"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->items32(), (std::vector<std::uint32_t>{0, 1})) << "version 0, mapped";

    // Drawn on the tray's background once shown: half the square, scaled to the cell.
    int inked = 0;
    EXPECT_TRUE(x_->waitUntil([&] { return (inked = inkedPixels(c, *docked)) > 0; }));
    EXPECT_NEAR(inked, 24 * 12, 24 * 2);
    // A new icon (all of the square) is drawn at once.
    TrayPixmap whole{4, 4, {}};
    for (int i = 0; i < 16; ++i) whole.argb.insert(whole.argb.end(), {255, 0, 0, 0});
    (*icon)->setIcon(whole);
    EXPECT_TRUE(x_->waitUntil([&] { return inkedPixels(c, *docked) > 24 * 20; }));

    x11::testing::movePointer(x_->connection().raw(), 900 + 10 + 12, 3 + 12);
    x11::testing::buttonDown(x_->connection().raw(), 1);
    x11::testing::buttonUp(x_->connection().raw(), 1);
    ASSERT_TRUE(x_->waitUntil([&] {
        RunLoop::main().runUntilIdle();
        return !clicks_.empty();
    }));
    EXPECT_EQ(clicks_.front(), (PixelRect{910, 3, 24, 24}));
}

TEST_F(X11TrayIconTest, ATrayThatTakesOverDocksTheIconAgain) {
    auto first = std::make_unique<TestTray>(x_->display(), PixelRect{900, 0, 200, 30});
    ASSERT_TRUE(first->ready());
    auto icon = X11TrayIcon::dock(options());
    ASSERT_TRUE(icon) << icon.error();
    ASSERT_TRUE(first->dockNext(10));
    // The panel restarts: its old tray goes, handing the icon back to the root window,
    // and a new one announces itself.
    first.reset();
    // Meanwhile the icon is off the screen, not a window of its own on the root.
    Connection& c = x_->connection();
    auto shown = [&] {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
            c.raw(), xcb_get_window_attributes(c.raw(), (*icon)->window()), nullptr));
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    EXPECT_TRUE(x_->waitUntil(
        [&] {
            RunLoop::main().runUntilIdle();
            return dockings_.size() == 2 && !shown();
        },
        20));
    TestTray second(x_->display(), {0, 870, 300, 30});
    ASSERT_TRUE(second.ready());
    auto docked = second.dockNext(40);
    ASSERT_TRUE(docked);
    EXPECT_EQ(*docked, (*icon)->window());
    EXPECT_TRUE(x_->waitUntil(
        [&] {
            RunLoop::main().runUntilIdle();
            return dockings_.size() == 3;
        },
        20));
    EXPECT_EQ(dockings_, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(x_->waitUntil(shown, 20));
}

}  // namespace
