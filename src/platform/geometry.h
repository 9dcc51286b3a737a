#pragma once
// Plane geometry values with the platform's rectangle rules.
//
// A rectangle has an origin and a size; a negative size is allowed and every
// query standardises it first. The null rectangle (origin at infinity) is
// distinct from an empty one: it is what an intersection of disjoint
// rectangles gives, and it contains and intersects nothing.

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
    static Rect null();
    bool isNull() const;
    // Null, or zero width or height.
    bool isEmpty() const;

    // The same rectangle with a non-negative size.
    Rect standardized() const;

    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Half-open: the max edges are outside.
    bool contains(Point p) const;
    // Closed: a point on any edge is inside. Null contains nothing.
    bool containsIncludingEdges(Point p) const;
    // Closed: a rectangle sharing an edge is inside. Null contains nothing.
    bool contains(const Rect& r) const;
    // True when the interiors overlap (touching edges do not).
    bool intersects(const Rect& r) const;
    // Null when disjoint; touching rectangles give a zero-width or zero-height strip.
    Rect intersection(const Rect& r) const;
    // The smallest rectangle holding both; null is the identity.
    Rect unionWith(const Rect& r) const;
    // Shrinks each side by dx, dy (grows for negatives); null when the result
    // would have a negative size.
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    // Exact equality of origin and size, as stored (not standardised).
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Rounds to the nearest whole number; halves go away from zero.
inline double roundHalfAwayFromZero(double v) { return std::round(v); }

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
