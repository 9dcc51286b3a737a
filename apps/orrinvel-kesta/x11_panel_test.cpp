// The menu-bar panel's and the settings window's views on a real X11 desktop (Xvfb
// and openbox), in this process: what the server shows of each is its offscreen
// render, a click on a tile moves the front client and the wheel scrolls a list.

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
#include "ui/settings/settings_router.h"
#include "ui/settings/window/settings_context.h"
#include "ui/settings/window/settings_window_controller.h"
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
        settings_.reset();
        RunLoop::main().runUntilIdle();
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

    // `window` once the server shows it and a second has let its opening run out;
    // null when it has no X window or is never shown.
    view::Window* shownAndAtRest(view::Window* window) {
        if (!window || !window->windowNumber()) return nullptr;
        const WindowID n = window->windowNumber();
        if (!runUntil([&] {
                auto place = desktop_->ownWindowPlace(n);
                return place && place->shown;
            }))
            return nullptr;
        runFor(1.0);
        return window;
    }

    // The panel open and at rest, its window shown by the server.
    view::Window* openPanel() {
        auto& menuBar = kesta::MenuBarController::shared();
        menuBar.showPanel();
        return shownAndAtRest(menuBar.panelWindow());  // its opening spring and fade run out
    }

    // The settings window open on `section`, shown by the server and drawn.
    view::Window* openSettings(kesta::KestaSettingsSection section) {
        kesta::SettingsContext context = kesta::SettingsContext::shared();
        router_ = kesta::KestaSettingsRouter::make();
        context.router = router_.get();
        context.controller = controller_.get();
        settings_ = kesta::LiveSettingsWindow::make(context);
        settings_->showSettings(section);
        return shownAndAtRest(settings_->window());  // its opening fade runs out
    }

    // The largest difference of a colour level between what the server shows of
    // `window` and its offscreen render, where the render is at least half opaque
    // (over the opaque backdrop, as the server shows it without a compositor), and
    // the share of the window so compared.
    struct Likeness {
        int worst = 255;
        double compared = 0;
    };
    Likeness likeness(view::Window& window) {
        Likeness out;
        auto place = desktop_->ownWindowPlace(window.windowNumber());
        if (!place) return out;
        sync();
        const int left = static_cast<int>(place->bounds.minX()), top = static_cast<int>(place->bounds.minY());
        const int width = static_cast<int>(place->bounds.width());
        const int height = static_cast<int>(place->bounds.height());
        // The server gives what is on the screen: the part of the window within it.
        const PixelRect seen = intersection({left, top, width, height}, {0, 0, 1280, 900});
        if (seen.empty()) return out;
        xcb_connection_t* c = x_->connection().raw();
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_window_t>(window.windowNumber()),
                          static_cast<std::int16_t>(seen.x - left), static_cast<std::int16_t>(seen.y - top),
                          static_cast<std::uint16_t>(seen.width), static_cast<std::uint16_t>(seen.height), ~0u),
            nullptr));
        auto want = window.render(1);
        if (!image || !want || cairo_image_surface_get_width(want.get()) != width ||
            cairo_image_surface_get_height(want.get()) != height)
            return out;
        const auto* got = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int stride = cairo_image_surface_get_stride(want.get());
        const unsigned char* data = cairo_image_surface_get_data(want.get());
        const int backdrop = static_cast<int>(std::lround(X11OwnWindows::kBackdrop * 255));
        int worst = 0;
        size_t compared = 0;
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x) {
                const int wx = seen.x - left + x, wy = seen.y - top + y;
                const std::uint32_t w = reinterpret_cast<const std::uint32_t*>(data + wy * stride)[wx];
                const int alpha = static_cast<int>(w >> 24);
                if (alpha < 128) continue;
                const std::uint32_t g = got[y * seen.width + x];
                ++compared;
                for (int shift : {0, 8, 16}) {
                    const int over = int((w >> shift) & 0xFF) + (255 - alpha) * backdrop / 255;
                    worst = std::max(worst, std::abs(over - int((g >> shift) & 0xFF)));
                }
            }
        out.worst = worst;
        out.compared = double(compared) / (double(width) * height);
        return out;
    }

    // The server has handled every request of the desktop's connection.
    void sync() {
        xcb_connection_t* c = desktop_->connection().raw();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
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
    std::shared_ptr<kesta::KestaSettingsRouter> router_;
    std::shared_ptr<kesta::LiveSettingsWindow> settings_;
};

TEST_F(X11PanelTest, TheServerShowsThePanelAsItsOffscreenRender) {
    view::Window* panel = openPanel();
    ASSERT_TRUE(panel);
    const Likeness c = likeness(*panel);
    EXPECT_GT(c.compared, 0.25) << "the panel is mostly opaque";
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
        const Likeness c = likeness(*panel);
        EXPECT_GT(c.compared, 0.25);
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

TEST_F(X11PanelTest, TheServerShowsASettingsPageAsItsOffscreenRender) {
    view::Window* window = openSettings(kesta::KestaSettingsSection::shortcuts);
    ASSERT_TRUE(window);
    const Likeness l = likeness(*window);
    EXPECT_GT(l.compared, 0.9) << "the window is opaque but for its corners";
    EXPECT_LE(l.worst, 2);
}

TEST_F(X11PanelTest, TheWheelScrollsTheShortcutsListToItsEnd) {
    view::Window* window = openSettings(kesta::KestaSettingsSection::shortcuts);
    ASSERT_TRUE(window);
    auto place = desktop_->ownWindowPlace(window->windowNumber());
    ASSERT_TRUE(place);
    // The list's scroll view, and its row furthest down.
    auto area = [&] {
        auto scrollers = window->host().findAll("ScrollView");
        return scrollers.empty() ? view::Rect{} : scrollers.front()->frame;
    };
    // The id of the row furthest down (ids name the list's rows "shortcut-row:…").
    auto lastRow = [&] {
        std::string last;
        double bottom = 0;
        std::function<void(const view::Element&)> walk = [&](const view::Element& e) {
            if (!e.view.node()) return;
            if (const std::string* id = e.node().explicitID();
                id && id->rfind("shortcut-row:", 0) == 0 && (last.empty() || e.frame.maxY() > bottom)) {
                last = *id;
                bottom = e.frame.maxY();
            }
            for (const auto& c : e.children) walk(*c);
        };
        walk(window->host().root());
        return last;
    };
    auto inSight = [&](const view::Element* e) {
        return e && e->frame.minY() >= area().minY() - 0.5 && e->frame.maxY() <= area().maxY() + 0.5;
    };
    ASSERT_FALSE(area().isEmpty()) << window->host().layoutDump();
    const std::string lastID = lastRow();
    ASSERT_FALSE(lastID.empty()) << window->host().layoutDump();
    ASSERT_FALSE(inSight(window->host().find(lastID))) << lastID << " shows before any scroll";

    // The wheel over the list, a notch at a time (Xvfb has no smooth-scroll device).
    xcb_connection_t* input = x_->connection().raw();
    x11::testing::movePointer(input, static_cast<int>(std::lround(place->bounds.minX() + area().midX())),
                              static_cast<int>(std::lround(place->bounds.minY() + area().midY())));
    // A notch is a line; the list is many lines long, so they go twenty at a time,
    // each batch taken once the rows have moved.
    auto rowTop = [&] {
        const view::Element* row = window->host().find(lastID);
        return row ? row->frame.minY() : 0.0;
    };
    auto reached = [&] { return inSight(window->host().find(lastID)); };
    for (int batch = 0; batch < 40 && !reached(); ++batch) {
        const double before = rowTop();
        for (int notch = 0; notch < 20; ++notch) {
            x11::testing::buttonDown(input, 5);
            x11::testing::buttonUp(input, 5);
        }
        if (!runUntil([&] { return rowTop() != before; }, 5)) break;  // the rows stopped
    }
    EXPECT_TRUE(inSight(window->host().find(lastID))) << window->host().layoutDump();
}

}  // namespace
