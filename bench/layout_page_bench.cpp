// Opening the page of a saved layout of 40 windows, half of whose apps run: the router
// change to the rendered 820 × 680 settings content at 2 ×, every window row asking the
// workspace whether its app runs. It should stay inside one 120 Hz frame (8.3 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/settings_root_view.h"
#include "view/host.h"

namespace {

using namespace kesta;

constexpr int kWindows = 40;

struct World {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kesta-layout-page-bench";
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    std::unique_ptr<KestaUpdater> updater =
        std::make_unique<KestaUpdater>(platform::Bundle::main());
    std::unique_ptr<KestaRelaunch> relaunch = std::make_unique<KestaRelaunch>();
    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        desktop->setTrusted(true);
        // Many other apps run too: the row's question must not grow with them.
        for (int i = 0; i < 200; ++i)
            desktop->launch({.bundleIdentifier = "com.example.other" + std::to_string(i)});
        for (int i = 0; i < kWindows; i += 2)
            desktop->launch({.bundleIdentifier = "com.example.app" + std::to_string(i)});
        std::filesystem::remove_all(folder);
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.bench"),
            platform::LoginItem("app.quennorbask.kesta.bench", "", folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        platform::RunLoop::main().runUntilIdle();
        for (const char* id : {"BIG", "SMALL"}) {
            SavedLayout l;
            l.id = id;
            l.name = id;
            l.display = {.id = controller->state->displays.front().uuid,
                         .name = "Built-in Display",
                         .frame = {0, 0, 1512, 982},
                         .area = {0, 0, 1512, 944}};
            const int count = std::string(id) == "BIG" ? kWindows : 1;
            for (int i = 0; i < count; ++i)
                l.windows.push_back({.bundleID = "com.example.app" + std::to_string(i),
                                     .appName = "App " + std::to_string(i),
                                     .title = "Window " + std::to_string(i),
                                     .frame = {double(i * 30), double(i * 20), 600, 400},
                                     .order = 0});
            preferences->addLayout(l);
        }
        router->setSection(KestaSettingsSection::layouts);
        router->setLayout(std::string("SMALL"));
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() {
        return {router.get(), controller.get(), updater.get(), relaunch.get()};
    }
};

World& world() {
    static World w;
    return w;
}

void BM_OpenLayoutPageOf40Windows(benchmark::State& state) {
    World& w = world();
    view::ViewHost host;
    host.setRoot(KestaSettingsView(w.context()));
    host.render({820, 680}, 2);
    for (auto _ : state) {
        state.PauseTiming();
        w.router->setLayout(std::string("SMALL"));
        platform::RunLoop::main().runUntilIdle();
        host.update();
        state.ResumeTiming();
        w.router->setLayout(std::string("BIG"));
        platform::RunLoop::main().runUntilIdle();
        host.update();
        benchmark::DoNotOptimize(host.render({820, 680}, 2));
    }
}
BENCHMARK(BM_OpenLayoutPageOf40Windows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
