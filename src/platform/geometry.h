#pragma once
// Plane geometry values with the platform's rectangle rules.
//
// A rectangle has an origin and a size; a negative size is allowed and every
// query standardises it first. The null rectangle (origin at infinity) is
// distinct from an empty one: it is what an intersection of disjoint
// rectangles gives, and it contains and intersects nothing.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include <nlohmann/json_fwd.hpp>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Vector {
    double dx = 0;
    double dy = 0;
    friend bool operator==(const Vector&, const Vector&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // The null rectangle.
    static Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect{inf, inf, 0, 0};
    }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null, or zero width or height.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // The same rectangle with a non-negative size.
    Rect standardized() const {
        if (isNull()) return null();
        Rect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }

    // Inline: the snap calculator asks these many times per action.
    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double midX() const { return origin.x + size.width / 2; }
    double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double midY() const { return origin.y + size.height / 2; }
    double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Half-open: the max edges are outside.
    bool contains(Point p) const {
        if (isEmpty()) return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // Closed: a point on any edge is inside. Null contains nothing.
    bool containsIncludingEdges(Point p) const {
        if (isNull()) return false;
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Closed: a rectangle sharing an edge is inside. Null contains nothing.
    bool contains(const Rect& r) const {
        if (isNull() || r.isNull()) return false;
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // True when the interiors overlap (touching edges do not).
    bool intersects(const Rect& r) const {
        if (isEmpty() || r.isEmpty()) return false;
        return std::max(minX(), r.minX()) < std::min(maxX(), r.maxX()) &&
               std::max(minY(), r.minY()) < std::min(maxY(), r.maxY());
    }
    // Null when disjoint; touching rectangles give a zero-width or zero-height strip.
    Rect intersection(const Rect& r) const {
        if (isNull() || r.isNull()) return null();
        const double x0 = std::max(minX(), r.minX());
        const double x1 = std::min(maxX(), r.maxX());
        const double y0 = std::max(minY(), r.minY());
        const double y1 = std::min(maxY(), r.maxY());
        if (x0 > x1 || y0 > y1) return null();
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both; null is the identity.
    Rect unionWith(const Rect& r) const {
        if (isNull()) return r.standardized();
        if (r.isNull()) return standardized();
        const double x0 = std::min(minX(), r.minX());
        const double x1 = std::max(maxX(), r.maxX());
        const double y0 = std::min(minY(), r.minY());
        const double y1 = std::max(maxY(), r.maxY());
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }
    // Shrinks each side by dx, dy (grows for negatives); null when the result
    // would have a negative size.
    Rect insetBy(double dx, double dy) const {
        if (isNull()) return null();
        const Rect s = standardized();
        const Rect r{s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx,
                     s.size.height - 2 * dy};
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }
    Rect offsetBy(double dx, double dy) const {
        if (isNull()) return null();
        const Rect s = standardized();
        return Rect{s.origin.x + dx, s.origin.y + dy, s.size.width, s.size.height};
    }

    // Exact equality of origin and size, as stored (not standardised).
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Rounds to the nearest whole number; halves go away from zero. The same as std::round
// (sign of zero included) without the library call that the baseline x86-64 instruction
// set, having no rounding instruction, makes of it: the snap maths round on every step.
inline double roundHalfAwayFromZero(double v) {
    if (!(std::fabs(v) < 0x1p52)) return v;  // already whole, infinite or not a number
    const double t = static_cast<double>(static_cast<long long>(v));  // exact below 2^52
    const double d = v - t;                                            // exact too
    return std::copysign(d >= 0.5 ? t + 1 : (d <= -0.5 ? t - 1 : t), v);
}

// std::floor, without the library call, for the same reason.
inline double floorWhole(double v) {
    if (!(std::fabs(v) < 0x1p52)) return v;
    const double t = static_cast<double>(static_cast<long long>(v));
    return std::copysign(t > v ? t - 1 : t, v);
}

// The platform's standard encoding of geometry values: a point is [x, y], a size
// [width, height] and a rectangle [[x, y], [width, height]], as stored. A whole number is
// written without a fraction (400, not 400.0), as the system's encoder does.
nlohmann::ordered_json jsonNumber(double v);
nlohmann::ordered_json toJson(const Point& p);
nlohmann::ordered_json toJson(const Size& s);
nlohmann::ordered_json toJson(const Rect& r);
// Decoding accepts exactly that shape with numbers of either kind; anything else is none.
std::optional<Point> pointFromJson(const nlohmann::ordered_json& j);
std::optional<Size> sizeFromJson(const nlohmann::ordered_json& j);
std::optional<Rect> rectFromJson(const nlohmann::ordered_json& j);

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Vector& v);
std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace platform
