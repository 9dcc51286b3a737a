// The panel's pictures: every action's place on the imaginary screen (what one
// redraw of the action grid asks for) and a screen scene drawn at 500 points, 2 ×,
// with its frosted places over a desktop picture.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>

#include "platform/desktop_picture.h"
#include "ui/panel/pictograms.h"
#include "view/host.h"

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

}  // namespace

BENCHMARK_MAIN();
