// The menu-bar panel's views on a real X11 desktop (Xvfb and openbox), in this
// process: what the server shows of the panel is its offscreen render, and a click
// on a tile moves the front client.

#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/kesta_controller.h"
#include "app/snap_engine_assembly.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/test_support.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_own_windows.h"
#include "platform/x11/x11_test_desktop.h"
#include "platform/x11/x11_windows.h"
#include "ui/panel/menu_bar_controller.h"
#include "view/host.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace {

using namespace platform;
using namespace platform::x11;

class X11PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A real server and window manager answer in real time.
        VirtualClock::uninstall();
        std::string why;
        x_ = x11::testing::TestDesktop::start(x11::testing::DesktopSetup{1280, 900, {}, true}, &why);
        ASSERT_TRUE(x_) << why;
        x11::testing::ClientSetup setup;
        setup.title = "Notes";
        setup.geometry = {300, 200, 400, 300};
        notes_ = x_->launch(setup);
        ASSERT_TRUE(notes_);
        ASSERT_TRUE(x_->waitUntil([&] { return activeClient(x_->connection()) == notes_->window(); }));
        auto d = X11Desktop::open(x_->display());
        ASSERT_TRUE(d) << d.error();
        desktop_ = *d;
        installDesktop(desktop_);
        view::Application::reset();
        Defaults::setStoreFolder(store_.path());
        preferences_ = std::make_unique<kesta::KestaPreferences>(
            *Defaults::domain("app.quennorbask.kesta.x11paneltest"));
        engine_ = kesta::makeSnapEngine(*preferences_);
        controller_ = kesta::KestaController::make({.preferences = preferences_.get()});
        controller_->startController(engine_);
        kesta::MenuBarController::shared().install(*controller_);
        runFor(0.2);
    }

    void TearDown() override {
        if (controller_) {
            kesta::MenuBarController::resetShared();
            controller_->stop();
            for (const auto& [pid, connection] : engine_->connections())
                connection->joinConnectionThread();
            RunLoop::main().runUntilIdle();
        }
        controller_.reset();
        engine_.reset();
        preferences_.reset();
        view::Application::reset();
        installDesktop(nullptr);
        desktop_.reset();
        Defaults::setStoreFolder(std::nullopt);
    }

    // Runs the main loop until `done`, or for `seconds`.
    bool runUntil(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            RunLoop::main().runUntil(mediaTime() + 0.01);
        }
        return true;
    }
    void runFor(double seconds) {
        runUntil([] { return false; }, seconds);
    }

    // The panel open and at rest, its window shown by the server.
    view::Window* openPanel() {
        auto& menuBar = kesta::MenuBarController::shared();
        menuBar.showPanel();
        view::Window* panel = menuBar.panelWindow();
        if (!panel || !panel->windowNumber()) return nullptr;
        const WindowID n = panel->windowNumber();
        if (!runUntil([&] {
                auto place = desktop_->ownWindowPlace(n);
                return place && place->shown;
            }))
            return nullptr;
        runFor(1.0);  // its opening spring and fade run out
        return panel;
    }

    // The server has handled every request of the desktop's connection.
    void sync() {
        xcb_connection_t* c = desktop_->connection().raw();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // How far what the server shows of the panel is from its offscreen render, in
    // levels, and how many pixels were compared. Without a compositor the server
    // shows the render over the opaque backdrop, within the shape, which keeps where
    // the render is at least half opaque.
    struct Comparison {
        int worst = 255;
        size_t compared = 0, seen = 0;
    };
    Comparison compareWithRender(view::Window& panel) {
        Comparison out;
        auto place = desktop_->ownWindowPlace(panel.windowNumber());
        if (!place) return out;
        sync();
        const int left = static_cast<int>(place->bounds.minX()), top = static_cast<int>(place->bounds.minY());
        const int width = static_cast<int>(place->bounds.width());
        const int height = static_cast<int>(place->bounds.height());
        // The server gives what is on the screen: the part of the window within it.
        const PixelRect seen = intersection({left, top, width, height}, {0, 0, 1280, 900});
        if (seen.empty()) return out;
        out.seen = static_cast<size_t>(seen.width * seen.height);
        xcb_connection_t* c = x_->connection().raw();
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(panel.windowNumber()),
                          static_cast<std::int16_t>(seen.x - left), static_cast<std::int16_t>(seen.y - top),
                          static_cast<std::uint16_t>(seen.width), static_cast<std::uint16_t>(seen.height), ~0u),
            nullptr));
        if (!image) return out;
        const auto* got = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        auto want = panel.render(1);
        if (!want || cairo_image_surface_get_width(want.get()) != width ||
            cairo_image_surface_get_height(want.get()) != height)
            return out;
        const int stride = cairo_image_surface_get_stride(want.get());
        const unsigned char* data = cairo_image_surface_get_data(want.get());
        const int backdrop = static_cast<int>(std::lround(X11OwnWindows::kBackdrop * 255));
        out.worst = 0;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x) {
                const int wx = seen.x - left + x, wy = seen.y - top + y;
                const std::uint32_t w = reinterpret_cast<const std::uint32_t*>(data + wy * stride)[wx];
                const int alpha = static_cast<int>(w >> 24);
                if (alpha < 128) continue;
                const std::uint32_t g = got[y * seen.width + x];
                ++out.compared;
                for (int shift : {0, 8, 16}) {
                    const int over = int((w >> shift) & 0xFF) + (255 - alpha) * backdrop / 255;
                    out.worst = std::max(out.worst, std::abs(over - int((g >> shift) & 0xFF)));
                }
            }
        return out;
    }

    std::optional<PixelRect> frameOf(const x11::testing::TestClient& client) {
        auto w = readClient(x_->connection(), client.window());
        if (!w) return std::nullopt;
        return w->frame();
    }

    std::unique_ptr<x11::testing::TestDesktop> x_;
    std::unique_ptr<x11::testing::TestClient> notes_;
    std::shared_ptr<X11Desktop> desktop_;
    testing_support::TemporaryFolder store_;
    std::unique_ptr<kesta::KestaPreferences> preferences_;
    std::shared_ptr<kesta::KestaSnapEngine> engine_;
    std::shared_ptr<kesta::KestaController> controller_;
};

TEST_F(X11PanelTest, TheServerShowsThePanelAsItsOffscreenRender) {
    view::Window* panel = openPanel();
    ASSERT_TRUE(panel);
    const Comparison c = compareWithRender(*panel);
    EXPECT_GT(c.compared, c.seen / 4) << "the panel is mostly opaque";
    EXPECT_LE(c.worst, 2);
}

TEST_F(X11PanelTest, AHoverPutsOnlyWhatItChangesAndTheServerStillShowsTheRender) {
    view::Window* panel = openPanel();
    ASSERT_TRUE(panel);
    const WindowID n = panel->windowNumber();
    // The application's painter, counted: each frame put is painted first.
    int frames = 0;
    desktop_->setWindowPainter([&frames](void* context, WindowID window) {
        auto* cr = static_cast<cairo_t*>(context);
        double sx = 1, sy = 0;
        cairo_user_to_device_distance(cr, &sx, &sy);
        ++frames;
        return view::Application::shared().paintWindow(cr, window, std::max(1.0, std::hypot(sx, sy)));
    });
    const Size size = panel->frame().size;
    for (const char* id : {"tile.leftHalf", "tile.rightHalf"}) {
        SCOPED_TRACE(id);
        const view::Element* tile = panel->host().find(id);
        ASSERT_TRUE(tile);
        frames = 0;
        const std::uint64_t before = desktop_->ownWindows().pixelsPut();
        panel->handlePointer({.kind = view::PointerEvent::Kind::move, .location = {tile->frame.midX(), tile->frame.midY()}});
        runFor(0.5);  // the hover's transitions run out
        ASSERT_GT(frames, 0) << "the hover drew frames";
        const double perFrame = double(desktop_->ownWindows().pixelsPut() - before) / frames;
        EXPECT_GT(perFrame, 0);
        // Each frame puts the tiles it lights and dims, not the whole panel.
        EXPECT_LT(perFrame, 0.25 * size.width * size.height);
        const Comparison c = compareWithRender(*panel);
        EXPECT_GT(c.compared, c.seen / 4);
        EXPECT_LE(c.worst, 2) << "the frames put in parts add up to the whole render";
    }
    desktop_->setWindowPainter({});
}

TEST_F(X11PanelTest, AClickOnATileMovesTheFrontClientToItsHalf) {
    view::Window* panel = openPanel();
    ASSERT_TRUE(panel);
    const view::Element* tile = panel->host().find("tile.leftHalf");
    ASSERT_TRUE(tile);
    auto place = desktop_->ownWindowPlace(panel->windowNumber());
    ASSERT_TRUE(place);
    const int x = static_cast<int>(std::lround(place->bounds.minX() + tile->frame.midX()));
    const int y = static_cast<int>(std::lround(place->bounds.minY() + tile->frame.midY()));
    xcb_connection_t* input = x_->connection().raw();
    x11::testing::movePointer(input, x, y);
    runFor(0.2);
    x11::testing::buttonDown(input, 1);
    x11::testing::buttonUp(input, 1);
    EXPECT_TRUE(runUntil([&] { return frameOf(*notes_) == PixelRect{0, 0, 640, 900}; }, 10));
    // The client keeps the front: the panel did not take it.
    EXPECT_EQ(activeClient(x_->connection()), notes_->window());
}

}  // namespace
