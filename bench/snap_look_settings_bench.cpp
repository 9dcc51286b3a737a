// The Snap Areas and Look settings: building and laying out the Snap Areas list (17 rows,
// 16 pictograms), a switch between two area pages, and one step of the gaps slider (the
// setter, the state refresh, the working engine told, the page rebuilt and laid out).
// Each should stay well inside one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app/snap_engine_assembly.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/look_pages.h"
#include "ui/settings/window/settings_root_view.h"
#include "ui/settings/window/snap_areas_column.h"
#include "view/host.h"

namespace {

using namespace kesta;

// One 1440 × 900 screen, trust given, a controller on the working engine.
struct World {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("kesta-snap-look-bench-" + std::to_string(::getpid()));
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    World() {
        platform::VirtualClock::install();
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875}});
        desktop->setTrusted(true);
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.lookbench"),
            platform::LoginItem("app.quennorbask.kesta.lookbench", "", folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(makeSnapEngine(*preferences));
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        platform::RunLoop::main().runUntilIdle();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() { return {router.get(), controller.get(), nullptr, nullptr}; }
};

World& world() {
    static World w;
    return w;
}

void BM_SnapAreasListBuildAndLayout(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        view::ViewHost host;
        host.setRoot(SnapAreasColumn(w.context()));
        host.layout({604, 680});
        benchmark::DoNotOptimize(host.rebuildCount());
    }
}
BENCHMARK(BM_SnapAreasListBuildAndLayout)->Unit(benchmark::kMicrosecond);

void BM_AreaPageSwitch(benchmark::State& state) {
    World& w = world();
    w.router->setSection(KestaSettingsSection::snapAreas);
    w.router->setSnapTopic(
        KestaSnapTopic::area(ScreenOrientation::landscape, SnapDirectional::top));
    view::ViewHost host;
    host.setRoot(KestaSettingsView(w.context()));
    host.layout({820, 680});
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        w.router->setSnapTopic(KestaSnapTopic::area(
            toggle ? ScreenOrientation::portrait : ScreenOrientation::landscape,
            toggle ? SnapDirectional::left : SnapDirectional::top));
        platform::RunLoop::main().runUntilIdle();
        host.update();
        benchmark::DoNotOptimize(host.rebuildCount());
    }
}
BENCHMARK(BM_AreaPageSwitch)->Unit(benchmark::kMicrosecond);

void BM_GapsSliderStep(benchmark::State& state) {
    World& w = world();
    view::ViewHost host;
    host.setRoot(LookInspector(w.context(), KestaLookTopic::gaps));
    host.layout({604, 680});
    double gap = 0;
    for (auto _ : state) {
        gap = gap >= 24 ? 0 : gap + 1;
        setGap(w.context(), gap);
        platform::RunLoop::main().runUntilIdle();
        host.update();
        benchmark::DoNotOptimize(host.rebuildCount());
    }
}
BENCHMARK(BM_GapsSliderStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
