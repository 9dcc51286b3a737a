#pragma once
// Where a window goes: a pure function from a SnapRequest to a SnapResult, or none when the
// action has nothing to do for the window. No state, no clock, no platform calls; what
// makes a repeated press behave differently is only the request's `last`.

#include <cstdint>
#include <optional>
#include <span>

#include "geometry/repeat_mode.h"
#include "geometry/size_limits.h"
#include "geometry/snap_request.h"
#include "geometry/snap_screen.h"
#include "geometry/sub_action.h"
#include "geometry/window_action.h"
#include "platform/geometry.h"

namespace kesta {

struct SnapCalculator {
    // None when there are no screens, the window is the null rectangle, restore has no
    // rectangle, a display jump has no other display, or the area to place in is empty.
    static std::optional<SnapResult> calculate(const SnapRequest& request);

    // The first-press rectangle of an action on a given screen, without history: nothing
    // cycles. The drag snapper's entry.
    static std::optional<SnapResult> calculateWithoutHistory(
        WindowAction action, std::span<const SnapScreen> screens, int screenIndex,
        const std::optional<SizeLimits>& limits, bool resizable, RepeatMode repeatMode,
        const platform::Rect& window, double gap, double almostMaximizeShare, double sizeStep);

    // The size cycle of halves, corners and the centre half: 1/2, 2/3, 1/3 by count mod 3.
    // The thirds are single-precision constants widened to double.
    static double share(std::int64_t count);

    // The rectangle a sub-action names in an area; `share` sizes the centre halves.
    static platform::Rect subActionRect(SubAction sub, const platform::Rect& area,
                                        double share = 0.5);
};

}  // namespace kesta
