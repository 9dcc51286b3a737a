#pragma once
// Future states of the shared timers and of a pomodoro run, computed ahead so
// that a client can show each at its moment without running code then. Pure
// functions of their inputs; any thread.

#include <vector>

#include "kit/calendar/pomodoro.h"
#include "kit/calendar/shared_timers.h"
#include "platform/calendar.h"

namespace orrinvel {

namespace DayTimeline {

// A value as it holds from `date` (wall time) on.
template <class T>
struct Moment {
    double date = 0;
    T value;
    friend bool operator==(const Moment&, const Moment&) = default;
};

}  // namespace DayTimeline

// The timers document from `start` on: the start moment, then each instant up to
// `end` (inclusive) at which a timer finishes or a free finished timer expires.
// At most `limit` moments; a limit below 2 gives the start moment only.
std::vector<DayTimeline::Moment<SharedTimers>> moments(const SharedTimers& timers, double start,
                                                       double end, int limit);

// A run from `start` on: the start moment (a phase already over ended then), then
// each phase end until the run waits. Days are named in `zone`.
std::vector<DayTimeline::Moment<PomodoroRun>> moments(const PomodoroRun& run, double start,
                                                      int limit, const platform::Calendar& zone);

}  // namespace orrinvel
