// The size picker on the simulated desktop, virtual clock: the main thread's cost of one
// selection change while the panel is up (the pick, the model update, the panel's rebuild and
// re-layout, and the preview's move), which must stay well inside one frame (16.7 ms at 60 Hz,
// 8.3 ms at 120 Hz). Each step stretches the selection by one cell and back, as the arrows or a
// drag across cells do.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine_world.h"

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

class World : public bench::EngineWorld {
  public:
    World() : EngineWorld("picker", "Shopping list") {
        engine->openSizePicker();
        settle();
        RunLoop::main().advance(0.5);
        settle();
    }
    KestaSizePicker& picker() { return dynamic_cast<KestaSizePicker&>(engine->picker()); }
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
