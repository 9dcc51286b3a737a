#include "kit/dayfacts/day_bounds.h"

#include "platform/calendar.h"

namespace orrinvel {

DayBounds DayBounds::of(double wall, const platform::Calendar& calendar) {
    double start = calendar.startOfDay(wall);
    double end = calendar.endOfDay(calendar.day(wall)).value_or(start + 86400.0);
    return {start, end};
}

}  // namespace orrinvel
