#pragma once
// Where the Todo strip lies on its screen and where a window must go to leave it. A
// companion to TodoStrip (geometry/todo_strip.h), which holds the strip itself and its
// stored form. No state, no platform calls.
//
// Coordinates: those of the SnapScreen (bottom-left origin). movedOut changes only x and
// width, so it also works in top-left coordinates as long as all rectangles share them.

#include <optional>

#include "geometry/snap_screen.h"
#include "geometry/todo_strip.h"
#include "platform/geometry.h"

namespace kesta {

struct TodoLayout {
    // The strip's band: the full height of the screen's usable area (Tessel bar and Stage
    // Manager strip taken off, the Todo strip left in) at the strip's side, at most half
    // the visible width; with a gap, a whole gap inside the area and half a gap from the
    // free area's edge. None when the screen has no strip, it has no width, or the gap
    // leaves nothing of it.
    static std::optional<platform::Rect> stripRect(const SnapScreen& screen, double gap);

    // The frame a window must take to leave the strip beside `free` (the usable area with
    // the strip taken off): shifted toward the free area, then cut at half a gap from its
    // edge. None when the window does not reach into the strip or nothing would remain.
    static std::optional<platform::Rect> movedOut(const platform::Rect& window,
                                                  TodoStrip::Side side, const platform::Rect& free,
                                                  double gap);
};

}  // namespace kesta
