// The settings pages: switching between two inspector pages of 24 rows at 2×
// (build, layout, render), one switch flipped and drawn again, and the first
// load of a 6000 × 4000 desktop picture (decoded downscaled).
#include <benchmark/benchmark.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "kit/house/desktop_picture.h"
#include "kit/house/settings_pages.h"
#include "kit/house/settings_rows.h"
#include "view/render/damage.h"
#include "view/host.h"
#include "view/render/coverage_mask.h"
#include "view/render/shadow_cache.h"
#include "view/state.h"

namespace {

using namespace view;
using namespace house;

const Size kInspector{500, 640};

// 24 switch rows in six groups of four, each group under a label.
struct Page {
    std::vector<bool> on = std::vector<bool>(24, false);
};

View inspector(Page& page, int which) {
    std::vector<View> content;
    for (int g = 0; g < 6; ++g) {
        content.push_back(ModuleLabel{.title = fmt::format("Group {} of page {}", g + 1, which),
                                      .top = g ? 20.0 : 0.0});
        std::vector<View> rows;
        for (int r = 0; r < 4; ++r) {
            const int i = g * 4 + r;
            rows.push_back(SwitchRow{
                .symbol = r % 2 ? std::optional<std::string>("power") : std::nullopt,
                .title = fmt::format("Setting {}", i + 1),
                .subtitle =
                    r == 0 ? std::optional<std::string>("What the setting does") : std::nullopt,
                .isOn = {[&page, i] { return static_cast<bool>(page.on[static_cast<size_t>(i)]); },
                         [&page, i](bool v) { page.on[static_cast<size_t>(i)] = v; }}});
        }
        content.push_back(RowModule(std::move(rows)));
    }
    return InspectorPage(fmt::format("Page {}", which), "Two dozen settings", std::move(content));
}

enum class Phase { build, layout, render, all };

// Switches to the other page each iteration; only `timed` counts.
void switchPages(benchmark::State& state, Phase timed) {
    Page pages[2];
    ViewHost host;
    int which = 0;
    host.setRoot(inspector(pages[which], which));
    host.render(kInspector, 2);
    auto phase = [&](Phase p, auto&& work) {
        const bool counts = timed == Phase::all || timed == p;
        if (!counts) state.PauseTiming();
        work();
        if (!counts) state.ResumeTiming();
    };
    // Drawn into one kept frame, as a window's host draws into its back buffer:
    // the whole frame over the last page's pixels.
    CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 1280));
    cairo_surface_set_device_scale(s.get(), 2, 2);
    for (auto _ : state) {
        which = 1 - which;
        // Building: the new page's views and the rebuilt elements.
        phase(Phase::build, [&] { host.setRoot(inspector(pages[which], which)); });
        phase(Phase::layout, [&] { host.layout(kInspector); });
        phase(Phase::render, [&] {
            DisplayList list = host.displayList();
            CairoContext cr(cairo_create(s.get()));
            repaint(cr.get(), list, Appearance::light, std::nullopt, true);
            cairo_surface_flush(s.get());
            benchmark::DoNotOptimize(s.get());
        });
    }
    const auto stats = shadowCacheStats();
    state.counters["shadowHits"] = static_cast<double>(stats.hits);
    state.counters["shadowMisses"] = static_cast<double>(stats.misses);
    state.counters["coverageMisses"] = static_cast<double>(coverageMaskStats().misses);
}
void BM_SwitchInspectorPages(benchmark::State& state) {
    switchPages(state, Phase::all);
}
void BM_SwitchInspectorPagesBuild(benchmark::State& state) {
    switchPages(state, Phase::build);
}
void BM_SwitchInspectorPagesLayout(benchmark::State& state) {
    switchPages(state, Phase::layout);
}
void BM_SwitchInspectorPagesRender(benchmark::State& state) {
    switchPages(state, Phase::render);
}
BENCHMARK(BM_SwitchInspectorPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchInspectorPagesBuild)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchInspectorPagesLayout)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchInspectorPagesRender)->Unit(benchmark::kMillisecond)->Iterations(20);

struct Model : platform::ObservableObject {
    Page page;
    void flip(size_t i) {
        notifyWillChange();
        page.on[i] = !page.on[i];
    }
};

void BM_FlipOneSwitch(benchmark::State& state) {
    Model model;
    ViewHost host;
    host.setRoot(Observing("Page", {&model},
                           [&model](const Environment&) { return inspector(model.page, 0); }));
    host.render(kInspector, 2);
    for (auto _ : state) {
        model.flip(5);
        host.update();
        CairoSurface s = host.render(kInspector, 2);
        benchmark::DoNotOptimize(s.get());
    }
    const auto stats = shadowCacheStats();
    state.counters["shadowHits"] = static_cast<double>(stats.hits);
    state.counters["shadowMisses"] = static_cast<double>(stats.misses);
}
BENCHMARK(BM_FlipOneSwitch)->Unit(benchmark::kMillisecond);

void BM_FirstDesktopPictureLoad(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / fmt::format("kesta-bench-{}", ::getpid());
    fs::create_directories(dir / "home");
    const fs::path file = dir / "desktop.jpg";
    {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6000, 4000);
        guchar* px = gdk_pixbuf_get_pixels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 6000; ++x) {
                guchar* p = px + static_cast<ptrdiff_t>(y) * stride + x * 3;
                p[0] = static_cast<guchar>(x / 24), p[1] = static_cast<guchar>(y / 16),
                p[2] = static_cast<guchar>((x + y) / 40);
            }
        gdk_pixbuf_save(pixbuf, file.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
        g_object_unref(pixbuf);
    }
    const std::string url = "file://" + file.string();
    for (auto _ : state) {
        auto image = readDesktopImage(url, dir / "home", openDesktopPictureFile);
        if (!image) state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(image);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_FirstDesktopPictureLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
