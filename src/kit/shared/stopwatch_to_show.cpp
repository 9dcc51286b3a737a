#include "kit/shared/stopwatch_to_show.h"

namespace orrinvel {

SharedStopwatch stopwatchToShow(const SharedStopwatches& value, std::string_view id) {
    SharedStopwatch own = value.stopwatch(id);
    if (!own.isIdle()) return own;
    const SharedStopwatch* running = nullptr;
    const SharedStopwatch* lastInUse = nullptr;
    for (const auto& s : value.stopwatches) {
        if (s.id == id || s.isIdle()) continue;
        lastInUse = &s;
        if (s.startedAt && (!running || *s.startedAt > *running->startedAt)) running = &s;
    }
    if (running) return *running;
    if (lastInUse) return *lastInUse;
    return own;
}

}  // namespace orrinvel
