// The settings window: a page switch (a router change to the rendered 820 × 680
// content at 2 ×) and one character typed in the sidebar's search field (the filter
// to the repainted window). Both should stay well inside one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_root_view.h"
#include "view/host.h"

namespace {

using namespace kesta;

struct World {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kesta-settings-bench";
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater = std::make_unique<KestaUpdater>(platform::Bundle::main());
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();
    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        desktop->setTrusted(true);
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(*platform::Defaults::domain("app.quennorbask.kesta.bench"),
                                                         platform::LoginItem("app.quennorbask.kesta.bench", "",
                                                                             folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        platform::RunLoop::main().runUntilIdle();
    }
    SettingsContext context() { return {router.get(), controller.get(), updater.get(), relaunch.get()}; }
};

World& world() {
    static World w;
    return w;
}

// The router turning between two pages: the new page's views built, updated and
// laid out (text measured); drawn: to the rendered frame.
void switchPages(benchmark::State& state, bool drawn) {
    World& w = world();
    view::ViewHost host;
    host.setRoot(KestaSettingsView(w.context()));
    host.render({820, 680}, 2);
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        if (toggle) w.router->setGeneralTopic(KestaGeneralTopic::repeats);
        else w.router->setSection(KestaSettingsSection::about);
        platform::RunLoop::main().runUntilIdle();
        host.update();
        if (drawn) benchmark::DoNotOptimize(host.render({820, 680}, 2));
        else benchmark::DoNotOptimize(host.root().frame);
    }
}
void BM_SettingsPageSwitch(benchmark::State& state) { switchPages(state, true); }
BENCHMARK(BM_SettingsPageSwitch)->Unit(benchmark::kMillisecond);
void BM_SettingsPageSwitchViewsOnly(benchmark::State& state) { switchPages(state, false); }
BENCHMARK(BM_SettingsPageSwitchViewsOnly)->Unit(benchmark::kMicrosecond);

void BM_SettingsSearchKeystroke(benchmark::State& state) {
    World& w = world();
    w.router->setSection(KestaSettingsSection::general);
    view::ViewHost host;
    host.setRoot(KestaSettingsView(w.context()));
    host.render({820, 680}, 2);
    bool toggle = false;
    for (auto _ : state) {
        toggle = !toggle;
        w.router->setSearch(toggle ? "p" : "");
        platform::RunLoop::main().runUntilIdle();
        host.update();
        benchmark::DoNotOptimize(host.render({820, 680}, 2));
    }
}
BENCHMARK(BM_SettingsSearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
