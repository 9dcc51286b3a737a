// One shortcut press on the simulated desktop, end to end: from the key press to the first
// frame the application was given and to the final frame, on the virtual clock, and the
// processor time the main thread spends per press (the hot key, the read's hand-off, the
// calculation, the glide's frames and the final write's report).
//
// The clock moves one display frame at a time and waits for the application's thread at
// each step, so the virtual times are those the windows would see at 60 frames a second;
// they do not depend on the machine. The processor time does.

#include <time.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

namespace kesta {
namespace {

using platform::sim::AXMessage;

double threadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A desktop with one screen and one application in front, and an active engine.
class World {
  public:
    explicit World(bool animates) {
        platform::VirtualClock::install();
        desktop_ = platform::sim::SimDesktop::reset();
        desktop_->addScreen({.name = "Built-in Display",
                             .frame = {0, 0, 1440, 900},
                             .visibleFrame = {0, 0, 1440, 875},
                             .maximumFramesPerSecond = 60});
        store_ =
            std::filesystem::temp_directory_path() / ("kesta-bench-" + std::to_string(::getpid()));
        platform::Defaults::setStoreFolder(store_);
        preferences_ = std::make_unique<KestaPreferences>(
            *platform::Defaults::domain("app.quennorbask.kesta.bench"));
        preferences_->setAnimates(animates);
        const pid_t pid =
            desktop_->launch({.bundleIdentifier = "com.example.Notes", .localizedName = "Notes"});
        desktop_->activate(pid);
        platform::sim::SimWindow w;
        w.pid = pid;
        w.bounds = {200, 150, 800, 600};
        w.title = "Untitled";
        window_ = desktop_->addWindow(w);
        engine_ = makeSnapEngine(*preferences_);
        engine_->startEngine(currentDisplays(), *preferences_);
        engine_->setActive(true, std::nullopt);
        settle();
    }

    ~World() {
        auto connections = engine_->connections();
        engine_->stop();
        for (auto& [pid, c] : connections) c->joinConnectionThread();
        engine_.reset();
        platform::RunLoop::main().runUntilIdle();
        preferences_.reset();
        platform::Defaults::setStoreFolder(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(store_, ec);
        platform::VirtualClock::uninstall();
    }

    struct Press {
        double firstFrame = 0;  // seconds from the press to the first frame written
        double finalFrame = 0;  // seconds from the press to the final frame
        double mainCPU = 0;     // main-thread processor seconds
    };

    // Presses the shortcut of `action` and runs the world until the move's record is
    // complete.
    Press press(WindowAction action) {
        desktop_->clearAXMessages();
        const auto keys = preferences_->actionShortcut(action);
        const double pressedAt = platform::mediaTime();
        const double cpuBefore = threadCPUSeconds();
        const std::size_t records = engine_->moves().size();
        desktop_->pressKey(
            static_cast<std::uint16_t>(keys->key.rawValue),
            platform::EventModifierFlags::control | platform::EventModifierFlags::option);
        settle();
        for (int frame = 0; frame < 180 && !finished(records); ++frame) {
            platform::RunLoop::main().advance(1.0 / 60);
            settle();
        }
        Press p;
        p.mainCPU = threadCPUSeconds() - cpuBefore;
        std::optional<double> first, last;
        for (const AXMessage& m : desktop_->axMessages()) {
            if (m.kind != AXMessage::Kind::set || m.window != window_) continue;
            if (m.attributes.empty() || m.attributes.front() != "AXPosition") continue;
            if (!first) first = m.time;
            last = m.time;
        }
        p.firstFrame = first.value_or(pressedAt) - pressedAt;
        p.finalFrame = last.value_or(pressedAt) - pressedAt;
        return p;
    }

  private:
    bool finished(std::size_t records) const {
        return engine_->moves().size() > records && engine_->moves().back().got.has_value();
    }

    void settle() {
        for (int round = 0; round < 6; ++round) {
            for (const auto& [pid, c] : engine_->connections())
                if (auto loop = c->runLoop()) loop->waitUntilIdle();
            platform::RunLoop::main().runUntilIdle();
        }
    }

    std::filesystem::path store_;
    std::shared_ptr<platform::sim::SimDesktop> desktop_;
    std::unique_ptr<KestaPreferences> preferences_;
    std::shared_ptr<KestaSnapEngine> engine_;
    platform::WindowID window_ = 0;
};

// Left half and right half in turn, so every press moves the window across the screen.
void pressToFinalFrame(benchmark::State& state, bool animates) {
    World world(animates);
    double first = 0, final = 0, cpu = 0;
    long presses = 0;
    for (auto _ : state) {
        const auto p =
            world.press(presses % 2 == 0 ? WindowAction::leftHalf : WindowAction::rightHalf);
        first += p.firstFrame;
        final += p.finalFrame;
        cpu += p.mainCPU;
        ++presses;
    }
    if (presses == 0) return;
    state.counters["first_frame_ms"] = 1000 * first / static_cast<double>(presses);
    state.counters["final_frame_ms"] = 1000 * final / static_cast<double>(presses);
    state.counters["main_cpu_us"] = 1e6 * cpu / static_cast<double>(presses);
}

void BM_PressGlided(benchmark::State& state) {
    pressToFinalFrame(state, true);
}
void BM_PressWrittenAtOnce(benchmark::State& state) {
    pressToFinalFrame(state, false);
}

BENCHMARK(BM_PressGlided)->Unit(benchmark::kMicrosecond)->Iterations(60);
BENCHMARK(BM_PressWrittenAtOnce)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace kesta

BENCHMARK_MAIN();
