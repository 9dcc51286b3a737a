#include "layouts/todo_layout.h"

#include <algorithm>

namespace kesta {

using platform::Rect;

std::optional<Rect> TodoLayout::stripRect(const SnapScreen& screen, double gap) {
    if (!screen.todo) return std::nullopt;
    const Rect area = screen.usableArea({.leavesTodoStripIn = true});
    const double w = screen.todo->points(screen.visibleFrame.width());
    if (!(w > 0) || area.isNull()) return std::nullopt;

    const bool right = screen.todo->side == TodoStrip::Side::right;
    Rect band{right ? area.maxX() - w : area.minX(), area.minY(), w, area.height()};
    if (!(gap > 0)) return band;

    band.origin.x += gap;
    band.origin.y += gap;
    band.size.width -= 2 * gap;
    band.size.height -= 2 * gap;
    // Half a gap back on the inner side, toward the free area.
    if (right) band.origin.x -= gap / 2;
    band.size.width += gap / 2;
    if (!(band.size.width > 0) || !(band.size.height > 0)) return std::nullopt;
    return band;
}

std::optional<Rect> TodoLayout::movedOut(const Rect& windowIn, TodoStrip::Side side,
                                         const Rect& freeIn, double gap) {
    const Rect window = windowIn.standardized();
    const Rect free = freeIn.standardized();
    if (window.isNull() || free.isNull()) return std::nullopt;
    const double half = gap * 0.5;
    double x = window.minX();
    double width = window.width();

    if (side == TodoStrip::Side::right) {
        const double edge = free.maxX() - half;
        if (!(window.maxX() > edge)) return std::nullopt;
        x = window.minX() - (window.maxX() - edge);
        x = std::max(free.minX(), x);
        // Never to the right: a window starting left of the free area stays there.
        x = std::min(x, window.minX());
        if (x + width > edge) width -= (x + width) - edge;
    } else {
        const double edge = free.minX() + half;
        if (!(edge > window.minX())) return std::nullopt;
        x = std::min(edge - window.minX() + window.minX(), free.maxX() - width);
        if (edge > x) {
            width -= edge - x;
            x = edge;
        }
    }
    if (!(width > 0)) return std::nullopt;
    return Rect{x, window.minY(), width, window.height()};
}

}  // namespace kesta
