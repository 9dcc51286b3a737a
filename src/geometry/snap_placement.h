#pragma once
// The calculator's inner steps, shared by its source files. Not for other modules.

#include <optional>
#include <span>

#include "geometry/repeat_mode.h"
#include "geometry/snap_request.h"
#include "geometry/snap_screen.h"
#include "geometry/sub_action.h"
#include "geometry/window_action.h"
#include "platform/geometry.h"

namespace kesta::snap_detail {

// A request as the dispatch sees it.
struct Input {
    WindowAction action;
    platform::Rect window;  // standardised
    std::span<const SnapScreen> screens;
    const SnapRecord* last = nullptr;
    RepeatMode mode = RepeatMode::cycleSizes;
    double gap = 0;  // never negative
    double almostMaximizeShare = 0.9;
    double sizeStep = 30;
};

// What the dispatch decided, before gaps and fitting. A null `rect` means nothing to do:
// placements are returned by value, never wrapped, so each is built once where it ends up.
struct Placement {
    platform::Rect rect;
    int screen = 0;
    WindowAction action;
    std::optional<SubAction> subAction;
    // Null unless the bounds are not the usable area of `screen`. A plain rectangle, not an
    // optional: building a placement then zeroes nothing.
    platform::Rect bounds = platform::Rect::null();
};

// Halves, corners, thirds, fourths and sixths (actions 0 to 27); a null rectangle for the
// other actions.
Placement placeFraction(const Input& in, int screen, const platform::Rect& area);

}  // namespace kesta::snap_detail
