#include "kit/dayfacts/day_bounds.h"

#include <cmath>

namespace orrinvel {

DayBounds DayBounds::utcDay(double wall) {
    double start = std::floor(wall / 86400.0) * 86400.0;
    return {start, start + 86400.0};
}

}  // namespace orrinvel
