// The preview pane as a window on the simulated desktop: where and how it shows, its fades
// and moves on the display link, the mouse passing through it, and the desktop's picture.
#include "gestures/controllers/preview_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cairo.h>

#include <filesystem>
#include <functional>

#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_desktop_png.h"
#include "platform/window_server.h"
#include "view/animation.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace kesta {
namespace {

using platform::Rect;
using platform::sim::SimDesktop;

// One 1440 × 900 screen with a 25-point menu bar, and another application's window.
class PreviewWindowTest : public testing::Test {
  public:
    void SetUp() override {
        desktop = SimDesktop::reset();
        view::Application::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .maximumFramesPerSecond = 60});
        notes = desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        platform::sim::SimWindow w;
        w.pid = notes;
        w.title = "Untitled";
        w.bounds = {200, 150, 800, 600};
        notesWindow = desktop->addWindow(w);
        desktop->activate(notes);
        preview = KestaSnapPreview::create();
    }
    void TearDown() override {
        preview.reset();
        platform::RunLoop::main().runUntilIdle();
    }

    PreviewWindowPanel& panel() {
        auto* p = dynamic_cast<PreviewWindowPanel*>(preview->panel.get());
        EXPECT_NE(p, nullptr);
        return *p;
    }
    std::optional<platform::sim::SimWindow> paneOnDesktop() {
        const platform::WindowID n = panel().window().windowNumber();
        if (n == 0) return std::nullopt;
        return desktop->window(n);
    }
    static void wait(double seconds) { platform::RunLoop::main().advance(seconds); }
    // Bottom-left to the window server's top-left coordinates.
    static Rect topLeft(const Rect& r) { return {r.minX(), 900 - r.maxY(), r.width(), r.height()}; }

    std::shared_ptr<SimDesktop> desktop;
    pid_t notes = 0;
    platform::WindowID notesWindow = 0;
    std::shared_ptr<KestaSnapPreview> preview;
};

constexpr Rect kLeftHalf{0, 0, 720, 875};
constexpr Rect kTopLeft{0, 437, 720, 438};

TEST_F(PreviewWindowTest, ThePaneIsAFloatingPanelOfThisProgramThatNeverActivatesIt) {
    preview->showPreview("Left half", true, kLeftHalf);
    const auto pane = paneOnDesktop();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->pid, desktop->ownPid());
    EXPECT_EQ(pane->layer, platform::windowLevelForKey(platform::WindowLevelKey::floating));
    EXPECT_EQ(pane->bounds, topLeft(kLeftHalf));
    EXPECT_TRUE(pane->ignoresMouseEvents);
    // Above the normal windows, and the front application stays in front.
    EXPECT_EQ(desktop->windowOrder().front(), panel().window().windowNumber());
    EXPECT_EQ(desktop->frontPid(), notes);
    EXPECT_EQ(desktop->keyWindow(), std::nullopt);
    EXPECT_FALSE(panel().window().isKey());
    const view::Window& w = panel().window();
    EXPECT_EQ(w.styleMask(), view::StyleMask::nonactivatingPanel);
    EXPECT_EQ(w.collectionBehavior(),
              view::CollectionBehavior::canJoinAllSpaces | view::CollectionBehavior::transient |
                  view::CollectionBehavior::stationary | view::CollectionBehavior::ignoresCycle |
                  view::CollectionBehavior::fullScreenAuxiliary);
    // Hiding this program leaves the pane where it is.
    view::Application::shared().hide();
    EXPECT_TRUE(paneOnDesktop()->onScreen);
}

TEST_F(PreviewWindowTest, TheFirstShowFadesInOverTheTargetAndTheNextMovesWithTheCurve) {
    preview->showPreview("Left half", true, kLeftHalf);
    EXPECT_EQ(paneOnDesktop()->alpha, 0);
    wait(0.07);
    EXPECT_GT(paneOnDesktop()->alpha, 0.3);
    EXPECT_LT(paneOnDesktop()->alpha, 0.7);
    wait(0.08);
    EXPECT_EQ(paneOnDesktop()->alpha, 1);

    const double start = platform::mediaTime();
    preview->showPreview("Top left", true, kTopLeft);
    wait(0.1);
    const double t = platform::mediaTime() - start;
    const double share = view::cubicBezier(0.2, 0.9, 0.3, 1.0, t / 0.2);
    const Rect expected = view::lerp(kLeftHalf, kTopLeft, share);
    EXPECT_NEAR(panel().window().frame().minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(panel().window().frame().height(), expected.height(), 1e-6);
    EXPECT_EQ(paneOnDesktop()->alpha, 1);  // a move does not fade
    wait(0.15);  // past the move's end, whichever frame the display link ends it on
    EXPECT_EQ(paneOnDesktop()->bounds, topLeft(kTopLeft));
    EXPECT_FALSE(panel().window().isAnimating());
}

TEST_F(PreviewWindowTest, HidingFadesOutAndOrdersOutUnlessAShowCameIn) {
    preview->showPreview("Left half", true, kLeftHalf);
    wait(0.2);
    preview->hidePreview();
    wait(0.08);
    EXPECT_LT(paneOnDesktop()->alpha, 1);
    EXPECT_GT(paneOnDesktop()->alpha, 0);
    // A show during the fade keeps the same window and fades it in from nothing.
    const platform::WindowID number = panel().window().windowNumber();
    preview->showPreview("Top left", true, kTopLeft);
    EXPECT_EQ(paneOnDesktop()->alpha, 0);
    EXPECT_EQ(paneOnDesktop()->bounds, topLeft(kTopLeft));
    wait(0.2);
    EXPECT_EQ(panel().window().windowNumber(), number);
    EXPECT_EQ(paneOnDesktop()->alpha, 1);

    preview->hidePreview();
    wait(0.17);
    EXPECT_FALSE(panel().window().isVisible());
    const auto order = desktop->windowOrder();
    EXPECT_EQ(std::count(order.begin(), order.end(), number), 0);
    // The next show brings it back.
    preview->showPreview("Left half", true, kLeftHalf);
    EXPECT_TRUE(panel().window().isVisible());
    wait(0.2);
    EXPECT_EQ(paneOnDesktop()->alpha, 1);
}

TEST_F(PreviewWindowTest, ClicksAndDragsOverThePaneReachTheWindowUnderIt) {
    preview->showPreview("Left half", true, {0, 0, 1440, 875});
    wait(0.2);
    const std::size_t mark = desktop->inputDeliveries().size();
    desktop->mouseDown({400, 500});
    desktop->mouseDrag({410, 500});
    desktop->mouseUp({410, 500});
    const auto deliveries = desktop->inputDeliveries();
    ASSERT_EQ(deliveries.size(), mark + 3);
    for (std::size_t i = mark; i < deliveries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(deliveries[i].receiver, platform::sim::InputDelivery::Receiver::application);
        EXPECT_EQ(deliveries[i].pid, notes);
    }
}

TEST_F(PreviewWindowTest, TheLabelFollowsTheModelAndLeavesWithItsFade) {
    preview->showPreview("Left half", true, kLeftHalf);
    const view::ViewHost& host = panel().window().host();
    ASSERT_NE(host.find("label"), nullptr);
    preview->showPreview("Left half", false, kLeftHalf);
    wait(1);
    EXPECT_EQ(host.find("label"), nullptr);
    EXPECT_NE(host.find("pane"), nullptr);
    preview->showPreview("Top left", true, kTopLeft);
    wait(1);
    ASSERT_NE(host.find("label"), nullptr);
    EXPECT_NEAR(host.find("label")->frame.midY(), kTopLeft.height() / 2, 0.01);
}

// A new title: the old text fades out as the new one fades in, and the capsule takes
// the new text's width, both with the quick spring rather than at once.
TEST_F(PreviewWindowTest, ANewTitleChangesTheLabelWithTheQuickSpring) {
    preview->showPreview("2 × 2", true, kLeftHalf);
    wait(1);
    const view::ViewHost& host = panel().window().host();
    ASSERT_NE(host.find("label"), nullptr);
    const double narrow = host.find("label")->frame.width();
    preview->showPreview("3 × 2 across the top", true, kLeftHalf);
    const auto* label = host.find("label");
    ASSERT_NE(label, nullptr);
    const double wide = label->targetFrame().width();
    ASSERT_GT(wide, narrow + 40);
    struct Moment {
        double at;  // seconds after the change
        bool midway;
    };
    double elapsed = 0;
    for (const Moment m : {Moment{0.03, true}, Moment{0.08, true}, Moment{1.0, false}}) {
        SCOPED_TRACE(m.at);
        wait(m.at - elapsed);
        elapsed = m.at;
        label = host.find("label");
        ASSERT_NE(label, nullptr);
        const double w = label->frame.width();
        // A spring of 0.2 s with no bounce: well under way after 0.08 s, never past the end.
        if (m.midway) {
            EXPECT_GT(w, narrow + 1);
            EXPECT_LT(w, wide - 1);
        } else {
            EXPECT_NEAR(w, wide, 0.01);
        }
        size_t ghosts = 0;
        std::function<void(const view::Element&)> count = [&](const view::Element& e) {
            ghosts += e.ghosts.size();
            for (const auto& c : e.children) count(*c);
        };
        count(*label);
        EXPECT_EQ(ghosts > 0, m.midway) << "the old title fades out while the new one comes";
    }
}

// Reads one pixel (top-left coordinates, whole pixels) of a PNG.
std::array<int, 3> pixelOf(const std::filesystem::path& png, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    std::array<int, 3> rgb{-1, -1, -1};
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const auto p = *reinterpret_cast<const std::uint32_t*>(
            data + y * cairo_image_surface_get_stride(s) + x * 4);
        rgb = {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    cairo_surface_destroy(s);
    return rgb;
}

TEST_F(PreviewWindowTest, TheDesktopPictureShowsThePaneOverTheWindowsOnlyWhileItShows) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kesta-preview-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto picture = [&](const std::string& name) {
        const auto file = folder / name;
        EXPECT_TRUE(platform::sim::writeDesktopPNG(*desktop, file, 0.5));
        return file;
    };
    // In the pane, over the Notes window (top-left 200…1000, 150…750), and outside it:
    // pixels at half a point, behind the picture's 20-pixel margin.
    const auto inside = [](double x, double y) { return std::pair{int(20 + x / 2), int(20 + y / 2)}; };
    const auto [ix, iy] = inside(400, 400);
    const auto [ox, oy] = inside(1200, 400);

    const auto before = picture("before.png");
    preview->showPreview("Left half", true, kLeftHalf);
    wait(0.2);
    const auto shown = picture("shown.png");
    preview->hidePreview();
    wait(0.2);
    const auto after = picture("after.png");

    EXPECT_NE(pixelOf(shown, ix, iy), pixelOf(before, ix, iy));
    EXPECT_EQ(pixelOf(shown, ox, oy), pixelOf(before, ox, oy));
    EXPECT_EQ(pixelOf(after, ix, iy), pixelOf(before, ix, iy));
    if (const char* dir = std::getenv("KESTA_TEST_PNG_DIR"))
        std::filesystem::copy_file(shown, std::filesystem::path(dir) / "desktop-snap-preview.png",
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kesta
