// The view layer on a 24 × 24 grid of House cells (576 modules with a symbol and
// a label): building, layout, rendering at 2×, and a re-layout after one cell
// changes against a full rebuild.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>

#include "kit/house/palette.h"
#include "kit/house/primitives.h"
#include "view/host.h"

namespace {

using namespace view;

constexpr int kSide = 24;
const Size kWindow{24 * 64 + 23 * 4, 24 * 52 + 23 * 4};

struct Cell {
    int index;
    bool hovering;
    friend bool operator==(const Cell&, const Cell&) = default;
};

View cell(int index, bool hovering) {
    return Component("HouseCell", Cell{index, hovering}, [](const Cell& c, const Environment&) {
        View content = VStack(
            VStackOptions{.spacing = 3},
            Symbol(c.index % 2 ? "square.grid.3x2.fill" : "rectangle.split.2x2", {.pointSize = 16}),
            Text(fmt::format("Cell {}", c.index))
                .font(Font::system(10, FontWeight::medium))
                .lineLimit(1));
        return house::houseModule(
            content.foregroundStyle(house::House::ink())
                .frame(View::FrameOptions{.height = 52, .maxWidth = infinity}),
            10, c.hovering, false);
    });
}

View grid(int hovered) {
    std::vector<View> cells;
    cells.reserve(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) cells.push_back(cell(i, i == hovered));
    return Grid(
        GridOptions{
            .columns = std::vector<GridColumn>(kSide, GridColumn{}), .spacing = 4, .rowSpacing = 4},
        std::move(cells));
}

void BM_BuildTree(benchmark::State& state) {
    for (auto _ : state) {
        ViewHost host;
        host.setRoot(grid(-1));
        benchmark::DoNotOptimize(host.rebuildCount());
    }
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

// Lays out a tree built outside the timing; with `coldText` no text has been shaped before.
void layoutFreshTree(benchmark::State& state, bool coldText) {
    for (auto _ : state) {
        state.PauseTiming();
        if (coldText) resetTextLayoutCache();
        auto host = std::make_unique<ViewHost>();
        host->setRoot(grid(-1));
        state.ResumeTiming();
        host->layout(kWindow);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
void BM_LayoutFreshTree(benchmark::State& state) {
    layoutFreshTree(state, false);
}
void BM_LayoutFreshTreeColdText(benchmark::State& state) {
    layoutFreshTree(state, true);
}
BENCHMARK(BM_LayoutFreshTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutFreshTreeColdText)->Unit(benchmark::kMillisecond);

void BM_RenderAt2x(benchmark::State& state) {
    ViewHost host;
    host.setRoot(grid(-1));
    host.layout(kWindow);
    for (auto _ : state) {
        CairoSurface s = host.render(kWindow, 2);
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK(BM_RenderAt2x)->Unit(benchmark::kMillisecond);

// An unchanged frame (nothing dirty) against its display-list build, which the
// frame makes first: what the frame costs past the build (damage, repaint) as a
// share of the build, both timed in turn on one host.
void BM_UnchangedFrameAgainstListBuild(benchmark::State& state) {
    ViewHost host;
    host.setRoot(grid(-1));
    host.layout(kWindow);
    host.render(kWindow, 2);
    using Clock = std::chrono::steady_clock;
    Clock::duration frames{}, builds{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CairoSurface s = host.render(kWindow, 2);
        benchmark::DoNotOptimize(s.get());
        s.reset();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(host.displayList().ops().size());
        const auto t2 = Clock::now();
        frames += t1 - t0;
        builds += t2 - t1;
    }
    const double frame = std::chrono::duration<double, std::milli>(frames).count();
    const double build = std::chrono::duration<double, std::milli>(builds).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame / n;
    state.counters["build_ms"] = build / n;
    state.counters["past_build_ratio"] = build > 0 ? (frame - build) / build : 0;
}
BENCHMARK(BM_UnchangedFrameAgainstListBuild)->Unit(benchmark::kMillisecond);

void BM_DisplayListOnly(benchmark::State& state) {
    ViewHost host;
    host.setRoot(grid(-1));
    host.layout(kWindow);
    for (auto _ : state) benchmark::DoNotOptimize(host.displayList().ops().size());
}
BENCHMARK(BM_DisplayListOnly)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneCellChanges(benchmark::State& state) {
    ViewHost host;
    host.setRoot(grid(-1));
    host.layout(kWindow);
    int hovered = 0;
    for (auto _ : state) {
        host.setRoot(grid(hovered));
        host.layout(kWindow);
        hovered = (hovered + 1) % (kSide * kSide);
    }
    state.counters["rebuilds/frame"] = benchmark::Counter(static_cast<double>(host.rebuildCount()),
                                                          benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RelayoutAfterOneCellChanges)->Unit(benchmark::kMillisecond);

void BM_FullRebuildAndLayout(benchmark::State& state) {
    for (auto _ : state) {
        ViewHost host;
        host.setRoot(grid(-1));
        host.layout(kWindow);
        benchmark::DoNotOptimize(host.rebuildCount());
    }
}
BENCHMARK(BM_FullRebuildAndLayout)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_TextLayout576(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < 576; ++i)
            benchmark::DoNotOptimize(
                view::layoutText(
                    fmt::format("Cell {}", i),
                    {.font = view::Font::system(10, view::FontWeight::medium), .lineLimit = 1},
                    std::nullopt, std::nullopt)
                    .size);
}
BENCHMARK(BM_TextLayout576)->Unit(benchmark::kMillisecond);
}  // namespace
BENCHMARK_MAIN();
