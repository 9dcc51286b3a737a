// The size picker on the simulated desktop, virtual clock: the main thread's cost of one
// selection change while the panel is up (the pick, the model update, the panel's rebuild and
// re-layout, and the preview's move), which must stay well inside one frame (16.7 ms at 60 Hz,
// 8.3 ms at 120 Hz). Each step stretches the selection by one cell and back, as the arrows or a
// drag across cells do.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "gestures/controllers/size_picker.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "view/animation.h"

namespace kesta {
namespace {

using platform::RunLoop;

class World {
  public:
    World() {
        platform::VirtualClock::install();
        desktop = platform::sim::SimDesktop::reset();
        desktop->addScreen({.name = "Built-in Display",
                            .frame = {0, 0, 1440, 900},
                            .visibleFrame = {0, 0, 1440, 875},
                            .maximumFramesPerSecond = 120});
        store_ = std::filesystem::temp_directory_path() /
                 ("kesta-picker-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(store_);
        preferences = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.pickerbench"));
        const pid_t pid =
            desktop->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        platform::sim::SimWindow w;
        w.pid = pid;
        w.bounds = {200, 150, 800, 600};
        w.title = "Shopping list";
        desktop->addWindow(w);
        desktop->activate(pid);
        engine = makeSnapEngine(*preferences);
        engine->startEngine(currentDisplays(), *preferences);
        engine->setActive(true, std::nullopt);
        settle();
        engine->openSizePicker();
        settle();
        RunLoop::main().advance(0.5);
        settle();
    }
    ~World() {
        engine->stop();
        engine.reset();
        RunLoop::main().runUntilIdle();
        preferences.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
        platform::VirtualClock::uninstall();
    }
    void settle() {
        for (int round = 0; round < 4; ++round) {
            for (const auto& [p, c] : engine->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            RunLoop::main().runUntilIdle();
        }
    }
    KestaSizePicker& picker() { return dynamic_cast<KestaSizePicker&>(engine->picker()); }

    std::shared_ptr<platform::sim::SimDesktop> desktop;
    std::unique_ptr<KestaPreferences> preferences;
    std::shared_ptr<KestaSnapEngine> engine;

  private:
    std::filesystem::path store_;
};

void BM_SizePickerSelectionChange(benchmark::State& state) {
    World world;
    KestaSizePicker& picker = world.picker();
    if (!picker.isOpen() || !picker.window) {
        state.SkipWithError("the picker did not open");
        return;
    }
    view::ViewHost& host = picker.window->host();
    long i = 0;
    for (auto _ : state) {
        const GridCell active{2 + static_cast<int>(++i % 2), 2};
        picker.select({1, 1}, active, KestaSizePicker::Animate::yes);
        host.update();
    }
    state.counters["rebuilds"] = static_cast<double>(host.rebuildCount());
    state.counters["previews"] = static_cast<double>(picker.preview->shows);
}
BENCHMARK(BM_SizePickerSelectionChange)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
