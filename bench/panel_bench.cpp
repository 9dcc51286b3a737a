// The panel's pictures: every action's place on the imaginary screen (what one
// redraw of the action grid asks for) and a screen scene drawn at 500 points, 2 ×,
// with its frosted places over a desktop picture.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/desktop_picture.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/panel/menu_bar_controller.h"
#include "ui/panel/pictograms.h"
#include "view/host.h"
#include "view/render/shadow_cache.h"
#include "view/windows/application.h"
#include "view/windows/window.h"

namespace {

void BM_PictogramRectAllActions(benchmark::State& state) {
    for (auto _ : state) {
        for (auto a : kesta::WindowAction::allCases())
            benchmark::DoNotOptimize(ui::pictogramRect(a, 1.6));
    }
    state.SetItemsProcessed(state.iterations() * kesta::WindowAction::count);
}
BENCHMARK(BM_PictogramRectAllActions)->Unit(benchmark::kMicrosecond);

// A 1920 × 1200 desktop picture, so the scene draws and blurs a real image.
void useDesktopPicture() {
    static const bool done = [] {
        auto file = std::filesystem::temp_directory_path() / "kesta-panel-bench-desktop.png";
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1200);
        cairo_t* cr = cairo_create(s);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 1920, 1200);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.2, 0.4, 0.8);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.5, 0.6);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, file.c_str());
        cairo_surface_destroy(s);
        platform::DesktopPictures::setMainScreenImageURL("file://" + file.string());
        return true;
    }();
    (void)done;
}

void BM_ScreenSceneRender500At2x(benchmark::State& state) {
    useDesktopPicture();
    view::ViewHost host;
    host.setRoot(ui::ScreenScene({.places = {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
                                  .label = "Left half",
                                  .area = kesta::SnapDirectional::left,
                                  .symbol = "arrow.left",
                                  .gap = 10})
                     .frame(view::View::FrameOptions{.width = 500}));
    host.render({500, 312.5}, 2);  // the picture is read once per process, before timing
    for (auto _ : state) {
        auto surface = host.render({500, 312.5}, 2);
        benchmark::DoNotOptimize(surface.get());
    }
}
BENCHMARK(BM_ScreenSceneRender500At2x)->Unit(benchmark::kMicrosecond);

// The menu-bar panel on a desktop of its own: one screen, a front app, the
// controller started on the logging engine, the item installed.
struct PanelWorld {
    PanelWorld() {
        desktop = platform::sim::SimDesktop::reset();
        view::Application::reset();
        desktop->addScreen({.frame = {0, 0, 1440, 900}, .visibleFrame = {0, 0, 1440, 876}});
        const pid_t mail = desktop->launch({.bundleIdentifier = "com.apple.mail", .localizedName = "Mail"});
        desktop->activate(mail);
        auto folder = std::filesystem::temp_directory_path() / "kesta-panel-bench-preferences";
        std::filesystem::create_directories(folder);
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<kesta::KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.panelbench"));
        controller = kesta::KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<kesta::KestaStubEngine>());
        kesta::MenuBarController::shared().install(*controller);
        platform::RunLoop::main().runUntilIdle();
    }
    ~PanelWorld() {
        kesta::MenuBarController::resetShared();
        controller->stop();
        platform::RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<kesta::KestaPreferences> preferences;
    std::shared_ptr<kesta::KestaController> controller;
};

// A click on the item: the state re-read, the views built and laid out and the
// window placed; drawn: to the panel's first frame, rendered at 2 ×.
void clickStatusItem(benchmark::State& state, bool drawn) {
    PanelWorld world;
    auto& menuBar = kesta::MenuBarController::shared();
    for (auto _ : state) {
        menuBar.showPanel();
        if (drawn) {
            auto surface = menuBar.panelWindow()->render(2);
            benchmark::DoNotOptimize(surface.get());
        } else {
            benchmark::DoNotOptimize(menuBar.panelWindow());
        }
        state.PauseTiming();
        menuBar.closePanel();
        platform::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
}
void BM_StatusItemClickToFirstFrame(benchmark::State& state) { clickStatusItem(state, true); }
BENCHMARK(BM_StatusItemClickToFirstFrame)->Unit(benchmark::kMillisecond);
void BM_StatusItemClickViewsOnly(benchmark::State& state) { clickStatusItem(state, false); }
BENCHMARK(BM_StatusItemClickViewsOnly)->Unit(benchmark::kMillisecond);

// One move and its frame; out of line, so that a profiler can count the moves alone
// (callgrind --toggle-collect='*moveOnce*').
[[gnu::noinline]] void moveOnce(view::Window& w, view::Point to, bool drawn) {
    w.handlePointer({.kind = view::PointerEvent::Kind::move, .location = to});
    platform::RunLoop::main().advance(1.0 / 120);
    if (drawn) {
        auto surface = w.render(2);
        benchmark::DoNotOptimize(surface.get());
    }
}

// The pointer moving from one tile to the next, over and over, on the virtual clock:
// each move is one display frame (the main loop runs it, so the hover's transitions
// move on and the finished ones go, as in the program); drawn: the window rendered at
// 2× after each move. Timing starts once the panel's opening has settled.
void hoverBetweenTiles(benchmark::State& state, bool drawn) {
    struct VirtualTime {
        VirtualTime() { platform::VirtualClock::install(); }
        ~VirtualTime() { platform::VirtualClock::uninstall(); }
    } virtualTime;  // outlives the world, which stops on it
    PanelWorld world;
    auto& menuBar = kesta::MenuBarController::shared();
    menuBar.showPanel();
    platform::RunLoop::main().advance(1.0);
    view::Window* w = menuBar.panelWindow();
    const view::Element* a = w->host().find("tile.leftHalf");
    const view::Element* b = w->host().find("tile.rightHalf");
    if (!a || !b) {
        state.SkipWithError("no tiles");
        return;
    }
    const view::Point pa{a->frame.midX(), a->frame.midY()}, pb{b->frame.midX(), b->frame.midY()};
    // The panel's first frame is drawn before timing: each move repaints on it.
    if (drawn) w->render(2);
    const std::size_t madeBefore = view::shadowCacheStats().misses;
    bool onA = false;
    for (auto _ : state) {
        onA = !onA;
        moveOnce(*w, onA ? pa : pb, drawn);
    }
    // Shadow masks blurred afresh per move: a hover that blurs none is all hits.
    state.counters["shadows_blurred_per_move"] =
        static_cast<double>(view::shadowCacheStats().misses - madeBefore) / static_cast<double>(state.iterations());
}

// One hover change: the caption and both tiles laid out again and the window
// drawn. A 120 Hz frame lasts 8.3 ms.
void BM_PanelHoverChange(benchmark::State& state) { hoverBetweenTiles(state, true); }
BENCHMARK(BM_PanelHoverChange)->Unit(benchmark::kMillisecond);

// The same move without drawing: what the views cost (the state change, the
// rebuild and the layout), apart from the repaint.
void BM_PanelHoverChangeViewsOnly(benchmark::State& state) { hoverBetweenTiles(state, false); }
BENCHMARK(BM_PanelHoverChangeViewsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
