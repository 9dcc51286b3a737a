// Speed of the snap calculator: every window action on one, two and three screens, with a
// last snap record (so the repeat cycles and display jumps run) and without.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "geometry/snap_calculator.h"

namespace kesta {
namespace {

using platform::Rect;

SnapScreen screen(const char* id, Rect frame, Rect visible) {
    SnapScreen s;
    s.id = id;
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}

// Up to three screens with every kind of strip, so the usable areas do real work.
std::vector<SnapScreen> screens(int count) {
    std::vector<SnapScreen> all = {
        screen("A", {0, 0, 1440, 900}, {0, 0, 1440, 875}),
        screen("B", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}),
        screen("C", {-1000, 100, 1000, 1600}, {-1000, 100, 1000, 1575}),
    };
    all[0].stage = StageStrip{StageStrip::Side::left, StageStrip::defaultSize};
    all[1].tessel = TesselStrip{TesselStrip::Edge::bottom, 70};
    all[1].todo = TodoStrip{TodoStrip::Side::right, 0.25};
    all.resize(count);
    return all;
}

// One request per action; with history each carries the record of a first press, so the
// calculation takes the repeat path.
std::vector<SnapRequest> requests(int screenCount, bool withHistory) {
    std::vector<SnapRequest> list;
    for (WindowAction action : WindowAction::allCases()) {
        SnapRequest r{action,
                      {100, 100, 801, 601},
                      screens(screenCount),
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      true,
                      SnapSettings{8, RepeatMode::acrossAndCycle, 0.9, 30}};
        if (action == WindowAction::restore) r.restoreRect = Rect{200, 200, 640, 480};
        if (withHistory) {
            if (auto first = SnapCalculator::calculate(r)) {
                r.last = SnapRecord{first->action, first->subAction, first->rect, 1};
                r.window = first->rect;
            }
        }
        list.push_back(std::move(r));
    }
    return list;
}

void setPerCalculation(benchmark::State& state, std::size_t calculations) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * calculations));
    state.counters["per_calculation"] = benchmark::Counter(
        static_cast<double>(calculations),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: screen count, history (0 or 1).
void BM_EveryAction(benchmark::State& state) {
    const auto list = requests(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        for (const auto& request : list) {
            auto result = SnapCalculator::calculate(request);
            benchmark::DoNotOptimize(result);
        }
    }
    setPerCalculation(state, list.size());
}
BENCHMARK(BM_EveryAction)->ArgNames({"screens", "history"})->ArgsProduct({{1, 2, 3}, {0, 1}});

// Each action alone on three screens with history, the costliest case.
void BM_Action(benchmark::State& state) {
    const auto list = requests(3, true);
    const SnapRequest& request = list[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(request.action.rawValue()));
    for (auto _ : state) {
        auto result = SnapCalculator::calculate(request);
        benchmark::DoNotOptimize(result);
    }
    setPerCalculation(state, 1);
}
BENCHMARK(BM_Action)->ArgName("action")->DenseRange(0, WindowAction::count - 1);

// The drag snapper's entry, which builds no request.
void BM_CalculateWithoutHistory(benchmark::State& state) {
    const auto list = screens(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (WindowAction action : WindowAction::allCases()) {
            auto result = SnapCalculator::calculateWithoutHistory(action, list, 0, std::nullopt,
                                                                  true, RepeatMode::cycleSizes,
                                                                  {100, 100, 801, 601}, 8, 0.9, 30);
            benchmark::DoNotOptimize(result);
        }
    }
    setPerCalculation(state, WindowAction::count);
}
BENCHMARK(BM_CalculateWithoutHistory)->ArgName("screens")->DenseRange(1, 3);

}  // namespace
}  // namespace kesta
