#pragma once
// What a move of a window needs before it glides: whether it moves or changes at all, and
// the size to give it first so that it never grows over its neighbours on the way. Also the
// tolerant frame comparison that the engine uses wherever applications round frames.

#include <optional>
#include <ostream>

#include "platform/geometry.h"

namespace kesta {

struct FrameMatch {
    // Points by which two frames may differ and still count as the same.
    static constexpr double tolerance = 2.0;

    // True when every coordinate differs by at most `tol`; a difference that is not a
    // number never matches.
    static bool sameRect(const platform::Rect& a, const platform::Rect& b, double tol = tolerance);
    static bool samePoint(platform::Point a, platform::Point b, double tol = tolerance);
};

struct MovePlan {
    platform::Rect from;  // the window's frame now
    platform::Rect to;    // the frame it is sent to

    // The size to give the window before it moves: no larger than its destination in
    // either dimension, the other keeping its length; none when it need not shrink.
    std::optional<platform::Size> preSize() const;
    // The origin changes by more than the tolerance in x or in y.
    bool moves() const;
    // Any of x, y, width and height changes by more than the tolerance.
    bool changes() const;

    friend bool operator==(const MovePlan&, const MovePlan&) = default;
};

std::ostream& operator<<(std::ostream& os, const MovePlan& p);

}  // namespace kesta
