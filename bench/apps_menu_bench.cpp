// The Apps section's add menu made from 300 running applications (a tenth of them
// ignored): the workspace read, the filter, the sort by name and the menu items, as
// one press of "Add App" does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/kesta_controller.h"
#include "app_model/stub_engine.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "ui/settings/window/ignored_apps_pages.h"

namespace {

using namespace kesta;

struct World {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kesta-apps-menu-bench";
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaController> controller;
    std::shared_ptr<KestaSettingsRouter> router = KestaSettingsRouter::make();
    World() {
        auto desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.frame = {0, 0, 1512, 982}, .visibleFrame = {0, 0, 1512, 944}});
        platform::Defaults::setStoreFolder(folder);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.appsbench"),
            platform::LoginItem("app.quennorbask.kesta.appsbench", "", folder / "autostart"));
        controller = KestaController::make({.preferences = preferences.get()});
        controller->startController(std::make_shared<KestaStubEngine>());
        // Names in no order, some sharing a word and a number, as a busy Mac has them.
        for (int i = 0; i < 300; ++i) {
            const std::string id = "com.example.app" + std::to_string((i * 7919) % 300);
            desktop->launch({.bundleIdentifier = id,
                             .localizedName = "App " + std::to_string((i * 131) % 300)});
            if (i % 10 == 0) preferences->setIgnored(id, true);
        }
        platform::RunLoop::main().runUntilIdle();
    }
    ~World() {
        controller->stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SettingsContext context() { return {router.get(), controller.get(), nullptr, nullptr}; }
};

void BM_AppsMenuFrom300RunningApps(benchmark::State& state) {
    World w;
    for (auto _ : state) benchmark::DoNotOptimize(addAppMenu(w.context()));
    state.counters["items"] = double(addAppMenu(w.context()).items.size());
}
BENCHMARK(BM_AppsMenuFrom300RunningApps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
