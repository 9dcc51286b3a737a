#pragma once
// What the shortcut-press benchmarks share: the main thread's processor clock, the
// timing of the main loop's calls for one press, the end of a press, and the figures
// taken over many presses.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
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
        while (!moveFinished(engine, before) && now() < limit)
            timed([] { platform::RunLoop::main().runUntil(platform::mediaTime() + 0.004); });
    }

    // The processor time of `calls` main-loop calls with nothing to do, each timed as the
    // press's calls are: the floor under the engine's share (the loop's own cost and that
    // of reading the thread's clock around each call).
    double idleLoopCPU(long calls) {
        cpu_ = 0;
        for (long i = 0; i < calls; ++i) timed([] { platform::RunLoop::main().runUntilIdle(); });
        return cpu_;
    }

  private:
    double cpu_ = 0;
    long calls_ = 0;
};

}  // namespace kesta::bench
