#include "geometry/snap_history.h"

#include <cmath>

namespace kesta {

using platform::Point;
using platform::Rect;

bool SnapHistory::stillSits(const Rect& frame, const Rect& remembered) {
    constexpr double kTolerance = 1.0;
    return std::fabs(frame.minX() - remembered.minX()) <= kTolerance &&
           std::fabs(frame.minY() - remembered.minY()) <= kTolerance &&
           std::fabs(frame.width() - remembered.width()) <= kTolerance &&
           std::fabs(frame.height() - remembered.height()) <= kTolerance;
}

std::optional<SnapRecord> SnapHistory::recall(WindowNumber number, const Rect& frame,
                                              bool remember) {
    std::optional<SnapRecord> found;
    if (auto it = lastActions.find(number); it != lastActions.end()) {
        if (stillSits(frame, it->second.rect)) {
            found = it->second;
        } else {
            lastActions.erase(it);
        }
    }
    if (remember && !(found && restoreRects.contains(number))) {
        // Moved by hand since the last snap: its new place is the place to restore to.
        restoreRects.insert_or_assign(number, frame);
    }
    return found;
}

SnapRecord SnapHistory::record(WindowNumber number, WindowAction action,
                               std::optional<SubAction> subAction, const Rect& rect) {
    std::int64_t count = 1;
    if (auto it = lastActions.find(number);
        it != lastActions.end() && it->second.action == action) {
        count = it->second.count + 1;
    }
    SnapRecord r{action, subAction, rect, count};
    lastActions.insert_or_assign(number, r);
    return r;
}

void SnapHistory::updateLastRect(WindowNumber number, const Rect& rect) {
    if (auto it = lastActions.find(number); it != lastActions.end()) it->second.rect = rect;
}

std::optional<Rect> SnapHistory::restoreRect(WindowNumber number) const {
    if (auto it = restoreRects.find(number); it != restoreRects.end()) return it->second;
    return std::nullopt;
}

void SnapHistory::forgetLastAction(WindowNumber number) {
    lastActions.erase(number);
}

void SnapHistory::forgetWindow(WindowNumber number) {
    lastActions.erase(number);
    restoreRects.erase(number);
}

std::optional<Rect> SnapHistory::unsnapRect(WindowNumber number, std::optional<Point> pointer,
                                            const Rect& start, const Rect& current) {
    auto last = lastActions.find(number);
    auto restore = restoreRects.find(number);
    if (last == lastActions.end() || restore == restoreRects.end() ||
        !stillSits(start, last->second.rect)) {
        restoreRects.insert_or_assign(number, start);
        return std::nullopt;
    }
    lastActions.erase(last);

    const double w = restore->second.width();
    const double h = restore->second.height();
    Rect r{current.minX(), current.maxY() - h, w, h};
    if (pointer && !r.containsIncludingEdges(*pointer)) {
        r.origin.x = current.maxX() - w;
        if (!r.containsIncludingEdges(*pointer)) r.origin.x = pointer->x - w * 0.5;
    }
    return r;
}

}  // namespace kesta
