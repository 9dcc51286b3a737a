// Drag snapping and move from anywhere on the simulated desktop, virtual clock:
// - the main thread's cost of one drag step while a window follows the pointer (the window
//   write, the hit test and, when the area changes, the target and the preview) for a move
//   from anywhere, and of the area step alone for a title-bar drag (the window server has
//   moved the window itself);
// - how many mouse events a second the tap thread decides during a gesture (the gate, the
//   counters and the coalesced hand-off), with the main thread never taking the hand-off,
//   and at a press that looks up the window under the pointer.

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine_world.h"

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "gestures/controllers/drag_snapper.h"
#include "gestures/controllers/move_from_anywhere.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace kesta {
namespace {

using platform::RunLoop;

// One screen, one application with one window, an active engine.
class World : public bench::EngineWorld {
  public:
    World() : EngineWorld("gestures", "Untitled") {}
    KestaAnywhere& anywhere() { return dynamic_cast<KestaAnywhere&>(engine->anywhere()); }
    KestaDragSnapper& drags() { return dynamic_cast<KestaDragSnapper&>(engine->drags()); }
};

// The pointer sweeps across the screen and back, through the left edge's area now and then.
platform::Point sweep(long i) {
    const long step = i % 400;
    const double x = step < 200 ? 2 + 5 * step : 2 + 5 * (400 - step);
    return {x, 400 + static_cast<double>(i % 7)};
}

void BM_AnywhereMoveStep(benchmark::State& state) {
    World world;
    auto& a = world.anywhere();
    a.handle({AnywhereDelivery::Began{AnywhereKind::move,
                                      {{world.pid, world.window}, {200, 150, 800, 600}},
                                      {500, 400}}});
    world.settle();
    long i = 0;
    const KeyModifiers held{3};
    for (auto _ : state) a.gestureMoved(held, sweep(++i));
    state.counters["previews"] = static_cast<double>(world.drags().preview->shows);
    a.cancelGesture();
    world.settle();
}
BENCHMARK(BM_AnywhereMoveStep)->Unit(benchmark::kMicrosecond);

void BM_TitleBarDragAreaStep(benchmark::State& state) {
    World world;
    auto& d = world.drags();
    KestaDragSnapper::Drag drag;
    drag.key = {world.pid, world.window};
    drag.initial = drag.frame = {200, 150, 800, 600};
    drag.moving = true;
    drag.screens = world.engine->snapScreens().screens;
    d.drag = drag;
    long i = 0;
    for (auto _ : state) {
        // What the window server would have done, then the snapper's step for the event.
        const platform::Point p = sweep(++i);
        world.desktop->updateWindow(world.window, [&](platform::sim::SimWindow& w) {
            w.bounds.origin = {p.x - 300, 500 - p.y};
        });
        d.chooseSnapArea(0, {p.x - 300, p.y - 300, 800, 600}, p);
    }
    state.counters["previews"] = static_cast<double>(d.preview->shows);
    d.drag.reset();
}
BENCHMARK(BM_TitleBarDragAreaStep)->Unit(benchmark::kMicrosecond);

void BM_TapDragEvents(benchmark::State& state) {
    long delivered = 0;
    KestaEventTap tap(
        [](platform::Point) {
            return std::optional<AnywhereHit>(AnywhereHit{{7, 9}, {0, 0, 800, 600}});
        },
        [&delivered](const AnywhereDelivery&) { ++delivered; });
    platform::Event down;
    down.type = platform::EventType::leftMouseDown;
    down.modifierFlags = eventFlagsOf(AnywhereSettings::defaultModifiers);
    tap.handleTapEvent(down);
    platform::Event drag = down;
    drag.type = platform::EventType::leftMouseDragged;
    long i = 0;
    for (auto _ : state) {
        drag.tapLocation = {static_cast<double>(++i % 1000), 300};
        benchmark::DoNotOptimize(tap.handleTapEvent(drag));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["handoffs"] = static_cast<double>(delivered);
}
BENCHMARK(BM_TapDragEvents);

// Presses with the modifiers and releases over empty desktop: each press asks the window
// server for the window under the pointer (and finds none, so nothing is handed off).
void BM_TapPressesWithWindowCheck(benchmark::State& state) {
    World world;
    KestaEventTap& tap = world.anywhere().tap();
    platform::Event down;
    down.type = platform::EventType::leftMouseDown;
    down.tapLocation = {1300, 850};
    down.modifierFlags = eventFlagsOf(AnywhereSettings::defaultModifiers);
    platform::Event up = down;
    up.type = platform::EventType::leftMouseUp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tap.handleTapEvent(down));
        benchmark::DoNotOptimize(tap.handleTapEvent(up));
    }
    state.SetItemsProcessed(2 * state.iterations());
    tap.stop();
    world.settle();
}
BENCHMARK(BM_TapPressesWithWindowCheck);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
