// One shortcut press on the simulated desktop, end to end, with ten applications open at
// 120 frames a second: how long from the press to the first frame the application accepts
// (median, 90th percentile and maximum, against the frame interval) and to the final frame,
// and the main thread's processor time per press, split into the engine's own share (the
// main loop's work for the press) and the harness's (settling, the simulated key press).
//
// Every press lands at a random phase of the display frame. On the virtual clock the clock
// moves from frame boundary to frame boundary and waits for every thread at each, so the
// times are those the windows would see; on the real clock the main loop runs in real time
// and the times are what this machine does.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/snap_engine_assembly.h"
#include "app_model/displays.h"
#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_desktop.h"
#include "press_timing.h"

namespace kesta {
namespace {

using bench::mean;
using bench::percentile;
using bench::threadCPUSeconds;
using platform::RunLoop;
using platform::sim::AXMessage;

constexpr int kRate = 120;
constexpr double kFrame = 1.0 / kRate;
constexpr int kApplications = 10;

enum class Clock { virtualClock, realClock };

// A desktop with one 120 Hz screen and ten applications with some windows each, the first
// in front, and an active engine.
class World {
  public:
    World(bool animates, Clock clock, int windowsPerApplication) : clock_(clock) {
        if (clock_ == Clock::virtualClock) platform::VirtualClock::install();
        desktop_ = platform::sim::SimDesktop::reset();
        desktop_->addScreen({.name = "Built-in Display",
                             .frame = {0, 0, 1440, 900},
                             .visibleFrame = {0, 0, 1440, 875},
                             .maximumFramesPerSecond = kRate});
        store_ =
            std::filesystem::temp_directory_path() / ("kesta-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(store_);
        preferences_ = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.bench"));
        preferences_->setAnimates(animates);
        for (int a = kApplications - 1; a >= 0; --a) {
            const std::string name = "App" + std::to_string(a);
            const pid_t pid = desktop_->launch(
                {.bundleIdentifier = "com.example." + name, .localizedName = name});
            for (int w = 0; w < windowsPerApplication; ++w) {
                platform::sim::SimWindow window;
                window.pid = pid;
                window.bounds = {200.0 + 10 * w, 150.0 + 10 * w, 800, 600};
                window.title = "Untitled";
                const auto id = desktop_->addWindow(window);
                desktop_->raiseWindow(id);
                if (a == 0) window_ = id;
            }
            desktop_->activate(pid);
        }
        desktop_->raiseWindow(window_);
        engine_ = makeSnapEngine(*preferences_);
        engine_->startEngine(currentDisplays(), *preferences_);
        engine_->setActive(true, std::nullopt);
        settle();
    }

    ~World() {
        engine_->stop();
        engine_.reset();
        RunLoop::main().runUntilIdle();
        preferences_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
        if (clock_ == Clock::virtualClock) platform::VirtualClock::uninstall();
    }

    struct Press {
        double firstFrame = 0;  // seconds from the press to the first accepted frame
        double finalFrame = 0;  // seconds from the press to the final frame
        double engineCPU = 0;   // main-thread processor seconds inside the main loop's work
        double totalCPU = 0;    // main-thread processor seconds of the whole press
        long loopCalls = 0;     // main-loop calls the harness made for it
        double ticksCPU = 0;    // of it, inside the glide's display-link ticks
    };

    // Presses the shortcut of `action` at `phase` (0 to 1) of a display frame and runs the
    // world until the move's record is complete.
    Press press(WindowAction action, double phase) {
        waitUntilPhase(phase);
        desktop_->clearAXMessages();
        const auto before = bench::lastMove(*engine_);
        const auto keys = preferences_->actionShortcut(action);
        Press p;
        timer_.reset();
        const double cpuBefore = threadCPUSeconds();
        const double pressedAt = platform::mediaTime();
        desktop_->pressKey(
            static_cast<std::uint16_t>(keys->key.rawValue),
            platform::EventModifierFlags::control | platform::EventModifierFlags::option);
        if (clock_ == Clock::virtualClock) {
            settle();
            for (int frame = 0; frame < 4 * kRate && !bench::moveFinished(*engine_, before); ++frame) {
                // To the next frame boundary exactly, then let every thread finish, so the
                // writes of that frame carry its time.
                const double now = platform::mediaTime();
                const double boundary = (std::floor(now / kFrame + 1e-9) + 1) * kFrame;
                timer_.timed([&] { RunLoop::main().advance(boundary - now); });
                settle();
            }
        } else {
            // The latency is read from the messages' times, not from the loop's slices.
            timer_.runUntilFinished(*engine_, before, [] { return platform::mediaTime(); },
                                    pressedAt + 4);
        }
        p.totalCPU = threadCPUSeconds() - cpuBefore;
        p.engineCPU = timer_.cpu();
        p.loopCalls = timer_.calls();
        const auto& glides = engine_->animator().history();
        if (!glides.empty() && !glides.back().instant) p.ticksCPU = glides.back().tickSeconds;
        std::optional<double> first, last;
        for (const AXMessage& m : desktop_->axMessages()) {
            if (m.kind != AXMessage::Kind::set || m.window != window_) continue;
            if (m.attributes.empty() || m.attributes.front() != "AXPosition") continue;
            if (m.result != platform::AXError::success) continue;
            if (!first) first = m.time;
            last = m.time;
        }
        p.firstFrame = first.value_or(pressedAt) - pressedAt;
        p.finalFrame = last.value_or(pressedAt) - pressedAt;
        return p;
    }

    // The processor time of `calls` idle main-loop calls: the floor under the engine's share.
    double idleLoopCPU(long calls, bool inSlices) { return timer_.idleLoopCPU(calls, inSlices); }

  private:
    void waitUntilPhase(double phase) {
        const double now = platform::mediaTime();
        const double at = bench::nextAtPhase(now, phase, kFrame);
        if (clock_ == Clock::virtualClock) {
            RunLoop::main().advance(at - now);
            settle();
        } else {
            RunLoop::main().runUntil(at);
        }
    }

    void settle() {
        for (int round = 0; round < 6; ++round) {
            for (const auto& [pid, c] : engine_->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            timer_.timed([] { RunLoop::main().runUntilIdle(); });
        }
    }

    Clock clock_;
    std::filesystem::path store_;
    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    std::unique_ptr<KestaPreferences> preferences_;
    std::shared_ptr<KestaSnapEngine> engine_;
    platform::WindowID window_ = 0;
    bench::LoopTimer timer_;
};

// Left half and right half in turn, so every press moves the window across the screen.
void pressToFinalFrame(benchmark::State& state, bool animates, Clock clock,
                       int windowsPerApplication = 3) {
    World world(animates, clock, windowsPerApplication);
    std::mt19937 random(20261226);
    std::uniform_real_distribution<double> phase(0, 1);
    std::vector<double> first, final, engine, harness, ticks;
    long calls = 0;
    for (auto _ : state) {
        const auto p =
            world.press(first.size() % 2 == 0 ? WindowAction::leftHalf : WindowAction::rightHalf,
                        phase(random));
        first.push_back(p.firstFrame);
        final.push_back(p.finalFrame);
        engine.push_back(p.engineCPU);
        harness.push_back(p.totalCPU - p.engineCPU);
        ticks.push_back(p.ticksCPU);
        calls += p.loopCalls;
    }
    if (first.empty()) return;
    const double n = static_cast<double>(first.size());
    state.counters["first_frame_median_ms"] = 1000 * percentile(first, 0.5);
    state.counters["first_frame_p90_ms"] = 1000 * percentile(first, 0.9);
    state.counters["first_frame_max_ms"] = 1000 * percentile(first, 1);
    state.counters["first_frame_max_frames"] = percentile(first, 1) / kFrame;
    state.counters["final_frame_median_ms"] = 1000 * percentile(final, 0.5);
    state.counters["engine_cpu_us"] = 1e6 * mean(engine);
    state.counters["harness_cpu_us"] = 1e6 * mean(harness);
    // The glide's ticks alone (the engine's share also holds the clock's stepping between
    // them on the virtual clock, and the main loop's waking on the real one).
    state.counters["glide_ticks_cpu_us"] = 1e6 * mean(ticks);
    // The same number of main-loop calls with nothing to do, in the same run: the part of
    // the engine's share that only the harness's extra calls cost.
    // On the real clock, a press written at once ends well inside its slice; a glide's
    // slices end in its ticks' wake-ups too, so it keeps the loop's own calls as its floor.
    const double idle = world.idleLoopCPU(calls, clock == Clock::realClock && !animates) / n;
    state.counters["idle_loop_cpu_us"] = 1e6 * idle;
    state.counters["loop_calls_per_press"] = static_cast<double>(calls) / n;
    state.counters["engine_net_cpu_us"] = 1e6 * (mean(engine) - idle);
    // Robust to the press that another process's work preempted.
    state.counters["engine_cpu_median_us"] = 1e6 * percentile(engine, 0.5);
    state.counters["engine_net_cpu_median_us"] = 1e6 * (percentile(engine, 0.5) - idle);
    if (clock == Clock::realClock && !animates) {
        // What the press's two questions to the connection thread cost this machine's
        // kernel with nothing else done: the part of the share no engine code can shed.
        const double floor = bench::roundTripsFloorCPU(2, static_cast<int>(first.size()), kFrame);
        state.counters["round_trips_floor_cpu_us"] = 1e6 * floor;
        state.counters["engine_past_floor_median_us"] =
            1e6 * (percentile(engine, 0.5) - idle - floor);
    }
}

void BM_PressGlidedVirtualClock(benchmark::State& state) {
    pressToFinalFrame(state, true, Clock::virtualClock);
}
void BM_PressWrittenAtOnceVirtualClock(benchmark::State& state) {
    pressToFinalFrame(state, false, Clock::virtualClock);
}
// Ten times as many windows: the engine's share must not grow with them.
void BM_PressWrittenAtOnceVirtualClockManyWindows(benchmark::State& state) {
    pressToFinalFrame(state, false, Clock::virtualClock, 30);
}
void BM_PressGlidedRealClock(benchmark::State& state) {
    pressToFinalFrame(state, true, Clock::realClock);
}
void BM_PressWrittenAtOnceRealClock(benchmark::State& state) {
    pressToFinalFrame(state, false, Clock::realClock);
}

// More presses than the engine keeps records of, so the count of records never tells a
// press's end.
BENCHMARK(BM_PressGlidedVirtualClock)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_PressWrittenAtOnceVirtualClock)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_PressWrittenAtOnceVirtualClockManyWindows)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);
BENCHMARK(BM_PressGlidedRealClock)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_PressWrittenAtOnceRealClock)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
