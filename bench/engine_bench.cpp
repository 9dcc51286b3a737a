// The window animator gliding 1 to 128 windows of 1 to 32 applications at once at 120 Hz
// against the simulated desktop: the main thread's cost per display-link tick and the frame
// writes each window receives per display frame.
//
// A tick's cost is the main thread's processor time inside the display link's ticks, as the
// animator measures it: the clock's own stepping is not in it (on the virtual clock it is
// shown apart, per frame, as clock_frame_us). On the virtual clock the harness waits for
// every application after each frame, so its writes per window and frame are the ideal; on
// the real clock the main loop runs in real time and nothing waits, so a connection that
// lags shows, and the writes per window per display frame are counted by the time the
// application took them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/ax_app_connection.h"
#include "engine/kesta_animator.h"
#include "platform/clock.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"

namespace {

using platform::RunLoop;
using platform::sim::AXMessage;
using platform::sim::SimDesktop;

constexpr int kRate = 120;
constexpr double kFrame = 1.0 / kRate;

double threadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct World {
    std::shared_ptr<SimDesktop> desktop;
    std::vector<std::shared_ptr<kesta::AXAppConnection>> connections;
    std::vector<kesta::KestaAnimator::Move> moves;

    World(int windows, int applications) {
        desktop = SimDesktop::reset();
        desktop->addScreen({.name = "Main",
                            .frame = {0, 0, 2560, 1440},
                            .visibleFrame = {0, 0, 2560, 1415},
                            .maximumFramesPerSecond = kRate});
        for (int a = 0; a < applications; ++a) {
            const pid_t pid = desktop->launch({.localizedName = "App"});
            auto connection = kesta::AXAppConnection::create(pid, std::nullopt, "App", nullptr);
            connection->startConnectionThread();
            connections.push_back(connection);
        }
        for (int i = 0; i < windows; ++i) {
            const platform::Rect from{40.0 + 5 * i, 60.0 + 3 * i, 900, 700};
            const platform::Rect to{1280.0 - 4 * i, 25, 1280, 1390};
            auto& connection = connections[static_cast<std::size_t>(i % applications)];
            const auto id = desktop->addWindow({.pid = connection->pid(), .bounds = from});
            moves.push_back({{connection->pid(), id}, connection, from, to, std::nullopt});
        }
    }

    ~World() {
        for (auto& c : connections) {
            c->stop();
            c->joinConnectionThread();
        }
        connections.clear();
        moves.clear();
        RunLoop::main().runUntilIdle();  // the ended threads are let go on the main thread
    }

    void waitForConnections() const {
        for (const auto& c : connections) c->runLoop()->waitUntilIdle();
    }

    // The most position writes one window took within one display frame, and the mean
    // over every window and frame of the glide.
    struct Writes {
        int most = 0;
        double mean = 0;
    };
    Writes writes(double from, double to) const {
        std::map<std::pair<platform::WindowID, long>, int> perFrame;
        for (const AXMessage& m : desktop->axMessages())
            if (m.kind == AXMessage::Kind::set && !m.attributes.empty() &&
                m.attributes.front() == "AXPosition")
                ++perFrame[{m.window, static_cast<long>(std::floor(m.time * kRate + 1e-6))}];
        Writes w;
        long total = 0;
        for (const auto& [key, count] : perFrame) {
            w.most = std::max(w.most, count);
            total += count;
        }
        const double frames = std::max(1.0, std::ceil((to - from) / kFrame));
        w.mean = static_cast<double>(total) / (frames * static_cast<double>(moves.size()));
        return w;
    }
};

// What the glides of one benchmark added up to.
struct Tally {
    double tickCPU = 0;
    long ticks = 0, glides = 0;
    int most = 0;
    double meanWrites = 0;

    // After a glide: lets the last writes land, then counts its ticks and writes.
    void add(const World& world, kesta::KestaAnimator& animator, double start) {
        world.waitForConnections();
        RunLoop::main().runUntilIdle();
        if (!animator.history().empty()) {
            ticks += animator.history().back().ticks;
            tickCPU += animator.history().back().tickSeconds;
        }
        ++glides;
        const auto w = world.writes(start, platform::mediaTime());
        most = std::max(most, w.most);
        meanWrites += w.mean;
        animator.cancelAll();
    }

    void report(benchmark::State& state) const {
        state.counters["tick_us"] = ticks ? 1e6 * tickCPU / static_cast<double>(ticks) : 0;
        state.counters["ticks_per_glide"] = static_cast<double>(ticks) / std::max(1L, glides);
        state.counters["writes_per_window_frame"] =
            meanWrites / static_cast<double>(std::max(1L, glides));
        state.counters["max_writes_per_window_frame"] = most;
    }
};

void BM_GlideVirtualClock(benchmark::State& state) {
    platform::VirtualClock::install();
    const int windows = static_cast<int>(state.range(0));
    const int applications = static_cast<int>(state.range(1));
    double baselineCPU = 0;
    Tally tally;
    for (auto _ : state) {
        World world(windows, applications);
        // Frames with nothing gliding: the clock's own cost.
        for (int i = 0; i < 30; ++i) {
            const double before = threadCPUSeconds();
            RunLoop::main().advance(kFrame);
            baselineCPU += threadCPUSeconds() - before;
        }
        world.desktop->clearAXMessages();
        const double start = platform::mediaTime();
        auto animator = kesta::KestaAnimator::create();
        for (const auto& m : world.moves) animator->animateMoves(m);
        for (long frames = 0; animator->isAnimating() && frames < 4 * kRate; ++frames) {
            RunLoop::main().advance(kFrame);
            world.waitForConnections();
        }
        tally.add(world, *animator, start);
    }
    tally.report(state);
    state.counters["clock_frame_us"] =
        1e6 * baselineCPU / (30.0 * static_cast<double>(std::max(1L, tally.glides)));
    platform::VirtualClock::uninstall();
}

void BM_GlideRealClock(benchmark::State& state) {
    const int windows = static_cast<int>(state.range(0));
    const int applications = static_cast<int>(state.range(1));
    double glideCPU = 0;
    Tally tally;
    for (auto _ : state) {
        World world(windows, applications);
        RunLoop::main().runUntil(platform::mediaTime() + 0.05);
        world.desktop->clearAXMessages();
        const double start = platform::mediaTime();
        auto animator = kesta::KestaAnimator::create();
        const double before = threadCPUSeconds();
        for (const auto& m : world.moves) animator->animateMoves(m);
        while (animator->isAnimating() && platform::mediaTime() < start + 4)
            RunLoop::main().runUntil(platform::mediaTime() + 0.01);
        glideCPU += threadCPUSeconds() - before;
        tally.add(world, *animator, start);
    }
    tally.report(state);
    // Everything the main thread did during the glides, per tick: the ticks and the main
    // loop around them.
    state.counters["main_per_tick_us"] =
        tally.ticks ? 1e6 * glideCPU / static_cast<double>(tally.ticks) : 0;
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (int windows : {1, 8, 32, 128})
        for (int applications : {1, 4, 32})
            if (applications <= windows) b->Args({windows, applications});
}

BENCHMARK(BM_GlideVirtualClock)->Apply(Shapes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GlideRealClock)->Apply(Shapes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
