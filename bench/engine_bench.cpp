// The window animator gliding 1, 8 and 32 windows at once at 120 Hz, on the virtual clock
// against the simulated desktop: the main thread's cost per display-link tick, and the
// frame writes each window receives per frame (never more than one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

constexpr double kFrame = 1.0 / 120;
constexpr int kApplications = 4;

struct World {
    std::shared_ptr<SimDesktop> desktop;
    std::vector<std::shared_ptr<kesta::AXAppConnection>> connections;
    std::vector<kesta::KestaAnimator::Move> moves;

    explicit World(int windows) {
        desktop = SimDesktop::reset();
        desktop->addScreen({.name = "Main",
                            .frame = {0, 0, 2560, 1440},
                            .visibleFrame = {0, 0, 2560, 1415},
                            .maximumFramesPerSecond = 120});
        const int apps = std::min(windows, kApplications);
        for (int a = 0; a < apps; ++a) {
            const pid_t pid = desktop->launch({.localizedName = "App"});
            auto connection = kesta::AXAppConnection::create(pid, std::nullopt, "App", nullptr);
            connection->startConnectionThread();
            connections.push_back(connection);
        }
        for (int i = 0; i < windows; ++i) {
            const platform::Rect from{40.0 + 20 * i, 60.0 + 10 * i, 900, 700};
            const platform::Rect to{1280.0 - 10 * i, 25, 1280, 1390};
            auto& connection = connections[i % apps];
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
};

void BM_AnimatorGlide(benchmark::State& state) {
    platform::VirtualClock::install();
    const int windows = static_cast<int>(state.range(0));
    double tickSeconds = 0;
    long ticks = 0;
    long positions = 0;
    long windowFrames = 0;
    int mostPerWindowFrame = 0;

    for (auto _ : state) {
        state.PauseTiming();
        World world(windows);
        auto animator = kesta::KestaAnimator::create();
        for (const auto& m : world.moves) animator->animateMoves(m);
        std::size_t seen = 0;
        state.ResumeTiming();

        while (animator->isAnimating()) {
            // Only the main thread's work is timed: the tick and what it posts.
            const auto began = std::chrono::steady_clock::now();
            RunLoop::main().advance(kFrame);
            tickSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++ticks;

            state.PauseTiming();
            world.waitForConnections();
            const auto messages = world.desktop->axMessages();
            std::map<platform::WindowID, int> perWindow;
            for (; seen < messages.size(); ++seen) {
                const auto& m = messages[seen];
                if (m.kind == AXMessage::Kind::set && m.attributes.front() == "AXPosition")
                    ++perWindow[m.window];
            }
            for (const auto& [window, count] : perWindow) {
                mostPerWindowFrame = std::max(mostPerWindowFrame, count);
                positions += count;
            }
            windowFrames += windows;
            state.ResumeTiming();
        }
        state.PauseTiming();
        animator->cancelAll();
        state.ResumeTiming();
    }

    state.counters["tick_us"] = benchmark::Counter(ticks ? 1e6 * tickSeconds / ticks : 0);
    state.counters["ticks_per_glide"] =
        benchmark::Counter(static_cast<double>(ticks) / std::max<long>(1, state.iterations()));
    state.counters["writes_per_window_frame"] =
        benchmark::Counter(windowFrames ? static_cast<double>(positions) / windowFrames : 0);
    state.counters["max_writes_per_window_frame"] = mostPerWindowFrame;
    if (mostPerWindowFrame > 1)
        state.SkipWithError("a window was written more than once in a frame");
    platform::VirtualClock::uninstall();
}
BENCHMARK(BM_AnimatorGlide)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
