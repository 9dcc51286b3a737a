#include "kit/calendar/timelines.h"

#include <algorithm>

namespace orrinvel {

namespace {

std::size_t allowed(int limit) {
    return limit >= 2 ? static_cast<std::size_t>(limit) : 1;
}

// The due step and the removal step at one instant. A due timer's ringer is the
// empty text: no app rang it.
void stepTimers(SharedTimers& value, double at) {
    for (auto& t : value.timers) t.finishIfDue(at, std::string());
    value.dropStale(at);
}

}  // namespace

std::vector<DayTimeline::Moment<SharedTimers>> moments(const SharedTimers& timers, double start,
                                                       double end, int limit) {
    SharedTimers current = timers;
    stepTimers(current, start);
    std::vector<DayTimeline::Moment<SharedTimers>> list{{start, current}};
    double instant = start;
    while (list.size() < allowed(limit)) {
        const auto next = current.nextChange(instant);
        if (!next || *next > end) break;
        SharedTimers stepped = current;
        stepTimers(stepped, *next);
        if (stepped == current) break;
        list.push_back({*next, stepped});
        current = std::move(stepped);
        instant = *next;
    }
    return list;
}

std::vector<DayTimeline::Moment<PomodoroRun>> moments(const PomodoroRun& run, double start,
                                                      int limit, const platform::Calendar& zone) {
    PomodoroRun current = run;
    current.finishIfDue(start, zone);
    std::vector<DayTimeline::Moment<PomodoroRun>> list{{start, current}};
    while (list.size() < allowed(limit)) {
        if (!current.endsAt || *current.endsAt <= list.back().date) break;
        const double at = *current.endsAt;
        current.finishIfDue(at, zone);
        list.push_back({at, current});
    }
    return list;
}

}  // namespace orrinvel
