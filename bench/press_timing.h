#pragma once
// What the shortcut-press benchmarks share: the main thread's processor clock, the
// timing of the main loop's calls for one press, the end of a press, and the figures
// taken over many presses.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "engine/snap_engine.h"
#include "platform/clock.h"
#include "platform/run_loop.h"

namespace kesta::bench {

inline double threadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, at == 0 ? 0 : at - 1)];
}

inline double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// The first moment after `now` at `phase` (0 to 1) of a display frame of `frame` seconds.
inline double nextAtPhase(double now, double phase, double frame) {
    double at = (std::floor(now / frame) + phase) * frame;
    if (at <= now) at += frame;
    return at;
}

// The engine's newest move record, taken before a press.
inline std::optional<KestaSnapEngine::MoveRecord> lastMove(const KestaSnapEngine& engine) {
    return engine.moves().empty() ? std::nullopt : std::optional(engine.moves().back());
}

// A record newer than `before` whose final write has come back.
inline bool moveFinished(const KestaSnapEngine& engine,
                         const std::optional<KestaSnapEngine::MoveRecord>& before) {
    if (engine.moves().empty()) return false;
    const auto& back = engine.moves().back();
    return back.got.has_value() && (!before || !(back == *before));
}

// The main thread's processor time inside the main loop's calls that a press makes,
// and how many calls.
class LoopTimer {
  public:
    void reset() {
        cpu_ = 0;
        calls_ = 0;
    }
    double cpu() const { return cpu_; }
    long calls() const { return calls_; }

    template <class F>
    void timed(F&& f) {
        const double before = threadCPUSeconds();
        f();
        cpu_ += threadCPUSeconds() - before;
        ++calls_;
    }

    // Runs the main loop on the real clock until the move after `before` is complete or
    // `now()` reaches `limit`, in slices long enough that the harness's own wake-ups stay
    // small beside the engine's work.
    template <class Now>
    void runUntilFinished(const KestaSnapEngine& engine,
                          const std::optional<KestaSnapEngine::MoveRecord>& before, Now&& now,
                          double limit) {
        while (!moveFinished(engine, before) && now() < limit) timed(slice);
    }

    // The processor time of `calls` main-loop calls with nothing to do, each timed as the
    // press's calls are: the floor under the engine's share (the loop's own cost and that
    // of reading the thread's clock around each call). `inSlices`: as runUntilFinished's
    // slices, for a press done well inside its one slice, which then ends in a wait that
    // runs out, whose wake-up costs this machine's kernel as much as the press's share;
    // an idle slice ends in the same wait. The median call's time stands for each, so
    // that a call another process preempted does not count as the loop's.
    double idleLoopCPU(long calls, bool inSlices) {
        std::vector<double> each;
        each.reserve(static_cast<std::size_t>(calls));
        for (long i = 0; i < calls; ++i) {
            cpu_ = 0;
            if (inSlices)
                timed(slice);
            else
                timed([] { platform::RunLoop::main().runUntilIdle(); });
            each.push_back(cpu_);
        }
        cpu_ = 0;
        return percentile(std::move(each), 0.5) * static_cast<double>(calls);
    }

  private:
    static void slice() { platform::RunLoop::main().runUntil(platform::mediaTime() + 0.004); }

    double cpu_ = 0;
    long calls_ = 0;
};

// The floor under a press's share on the real clock: the main thread's processor time of
// `trips` plain round trips to another thread (a mutex, a condition variable, a sleep
// until the answer), each group after an idle gap like a press's, at a random phase of
// a frame of `frame` seconds. A press asks the application's connection thread twice
// (read, then write), and on a virtual machine's kernel each trip's wake-ups cost about
// as much as the engine's own work. The median over `samples`.
inline double roundTripsFloorCPU(int trips, int samples, double frame) {
    std::mutex m;
    std::condition_variable asked, answered;
    long question = 0, answer = 0;
    bool done = false;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            asked.wait(lock, [&] { return done || question != answer; });
            if (done) return;
            answer = question;
            answered.notify_one();
        }
    });
    std::mt19937 random(20261228);
    std::uniform_real_distribution<double> phase(0, 1);
    std::vector<double> cpu;
    for (int i = 0; i < samples; ++i) {
        platform::RunLoop::main().runUntil(
            nextAtPhase(platform::mediaTime(), phase(random), frame));
        const double before = threadCPUSeconds();
        for (int t = 0; t < trips; ++t) {
            std::unique_lock<std::mutex> lock(m);
            const long q = ++question;
            asked.notify_one();
            answered.wait(lock, [&] { return answer == q; });
        }
        cpu.push_back(threadCPUSeconds() - before);
    }
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
    }
    asked.notify_one();
    worker.join();
    return percentile(cpu, 0.5);
}

}  // namespace kesta::bench
