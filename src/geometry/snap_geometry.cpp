#include "geometry/snap_geometry.h"

#include <algorithm>

namespace kesta {

using platform::Point;
using platform::Rect;

Rect SnapGeometry::applyGap(const Rect& rect, GapDimension dimensions, GapEdges innerEdges,
                            double gap) {
    const bool horizontal = dimensions.contains(GapDimension::horizontal);
    const bool vertical = dimensions.contains(GapDimension::vertical);
    Rect r = rect.insetBy(horizontal ? gap : 0, vertical ? gap : 0);
    if (r.isNull()) return r;
    const double half = gap * 0.5;
    if (horizontal) {
        if (innerEdges.contains(GapEdges::left)) {
            r.origin.x -= half;
            r.size.width += half;
        }
        if (innerEdges.contains(GapEdges::right)) r.size.width += half;
    }
    if (vertical) {
        if (innerEdges.contains(GapEdges::bottom)) {
            r.origin.y -= half;
            r.size.height += half;
        }
        if (innerEdges.contains(GapEdges::top)) r.size.height += half;
    }
    return r;
}

Rect SnapGeometry::flipped(const Rect& rect, double height) {
    if (rect.isNull()) return rect;
    return Rect{rect.minX(), height - rect.maxY(), rect.width(), rect.height()};
}

Point SnapGeometry::flippedPoint(Point point, double height) {
    return Point{point.x, height - point.y};
}

int SnapGeometry::screenIndex(std::span<const SnapScreen> screens, const Rect& rect) {
    if (screens.empty()) return 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].frame.contains(rect)) return static_cast<int>(i);
    }
    const double area = rect.width() * rect.height();
    if (rect.isNull() || !(area > 0)) return 0;
    int best = 0;
    double bestShare = 0;
    bool found = false;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        Rect overlap = screens[i].frame.intersection(rect);
        if (overlap.isNull()) continue;
        double share = overlap.width() * overlap.height() / area;
        if (!found || share > bestShare) {
            best = static_cast<int>(i);
            bestShare = share;
            found = true;
        }
    }
    return best;
}

std::optional<int> SnapGeometry::screenIndexContaining(std::span<const SnapScreen> screens,
                                                       Point point) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (screens[i].frame.containsIncludingEdges(point)) return static_cast<int>(i);
    }
    return std::nullopt;
}

bool SnapGeometry::readsBefore(const Rect& a, const Rect& b) {
    if (b.maxY() <= a.minY()) return true;   // a lies wholly above b
    if (a.maxY() <= b.minY()) return false;  // a lies wholly below b
    return a.minX() < b.minX();
}

void SnapGeometry::readingOrderInto(std::span<const SnapScreen> screens, std::span<int> out) {
    // A stable insertion sort: the relation is not transitive for every arrangement, so the
    // order must come from one fixed procedure to be the same on every call.
    const std::size_t n = std::min(screens.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        int index = static_cast<int>(i);
        std::size_t j = i;
        while (j > 0 && readsBefore(screens[i].frame, screens[out[j - 1]].frame)) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = index;
    }
}

std::vector<int> SnapGeometry::readingOrder(std::span<const SnapScreen> screens) {
    std::vector<int> order(screens.size());
    readingOrderInto(screens, order);
    return order;
}

std::optional<SnapGeometry::Neighbours> SnapGeometry::neighbours(
    int current, std::span<const SnapScreen> screens) {
    const std::size_t n = screens.size();
    if (n < 2) return std::nullopt;
    if (n == 2) {
        int other = current == 0 ? 1 : 0;
        return Neighbours{other, other};
    }
    if (current < 0 || static_cast<std::size_t>(current) >= n) return std::nullopt;

    const ScreenOrder order(screens);
    const auto indices = order.indices();
    const std::size_t p = *order.position(current);
    const int next = indices[p + 1 == n ? 0 : p + 1];
    const int previous = indices[p == 0 ? n - 1 : p - 1];
    return Neighbours{previous, next};
}

ScreenOrder::ScreenOrder(std::span<const SnapScreen> screens) {
    if (screens.size() <= kInline) {
        order_ = std::span<int>(inline_.data(), screens.size());
    } else {
        heap_.resize(screens.size());
        order_ = heap_;
    }
    SnapGeometry::readingOrderInto(screens, order_);
}

std::optional<std::size_t> ScreenOrder::position(int index) const {
    for (std::size_t p = 0; p < order_.size(); ++p) {
        if (order_[p] == index) return p;
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const SnapGeometry::Neighbours& n) {
    return os << "Neighbours(previous " << n.previous << ", next " << n.next << ")";
}

}  // namespace kesta
