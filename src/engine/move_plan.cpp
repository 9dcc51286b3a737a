#include "engine/move_plan.h"

#include <algorithm>
#include <cmath>

namespace kesta {

namespace {

// False for a difference that is not a number.
bool within(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

}  // namespace

bool FrameMatch::sameRect(const platform::Rect& a, const platform::Rect& b, double tol) {
    return within(a.origin.x, b.origin.x, tol) && within(a.origin.y, b.origin.y, tol) &&
           within(a.size.width, b.size.width, tol) && within(a.size.height, b.size.height, tol);
}

bool FrameMatch::samePoint(platform::Point a, platform::Point b, double tol) {
    return within(a.x, b.x, tol) && within(a.y, b.y, tol);
}

std::optional<platform::Size> MovePlan::preSize() const {
    const double w = std::min(from.size.width, to.size.width);
    const double h = std::min(from.size.height, to.size.height);
    if (within(w, from.size.width, FrameMatch::tolerance) &&
        within(h, from.size.height, FrameMatch::tolerance))
        return std::nullopt;
    return platform::Size{w, h};
}

bool MovePlan::moves() const {
    return !FrameMatch::samePoint(from.origin, to.origin);
}

bool MovePlan::changes() const {
    return !FrameMatch::sameRect(from, to);
}

std::ostream& operator<<(std::ostream& os, const MovePlan& p) {
    return os << "MovePlan(" << p.from << " -> " << p.to << ")";
}

}  // namespace kesta
