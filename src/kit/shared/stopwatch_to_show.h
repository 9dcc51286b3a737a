#pragma once
// Which shared stopwatch a view of one stopwatch id shows. Pure; any thread.

#include <string_view>

#include "kit/calendar/shared_stopwatches.h"

namespace orrinvel {

// The stopwatch of `id` while it is in use; else, of the others in use, the running
// one started last (the first stored among equal starts), else the last stored
// paused one; else the (idle, possibly fresh) stopwatch of `id`.
SharedStopwatch stopwatchToShow(const SharedStopwatches& value, std::string_view id);

}  // namespace orrinvel
