#pragma once
// Vector paths and the shapes views fill, stroke, clip and hit-test with.
//
// A Path is a plain list of commands in view coordinates (y down), so the display
// list can be read by tests. A Shape is a value that makes the path for a rectangle:
// rectangles, circles, ellipses, capsules and rounded rectangles (circular or
// continuous corners), grown or shrunk by an inset, or a free path for pictograms.

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/geometry.h"

namespace view {

using platform::Point;
using platform::Rect;
using platform::Size;

class Path {
  public:
    enum class Op { move, line, curve, close };
    struct Element {
        Op op;
        Point p[3];
    };

    void moveTo(Point p) {
        elements_.push_back({Op::move, {p, {}, {}}});
        include(p);
    }
    void lineTo(Point p) {
        elements_.push_back({Op::line, {p, {}, {}}});
        include(p);
    }
    void curveTo(Point c1, Point c2, Point p) {
        elements_.push_back({Op::curve, {c1, c2, p}});
        include(c1), include(c2), include(p);
    }
    void close() { elements_.push_back({Op::close, {}}); }
    // A circular arc from angle a0 to a1 (radians, clockwise on screen as angles grow).
    void arc(Point centre, double radius, double a0, double a1);
    void addRect(Rect r);
    void addEllipse(Rect r);
    void append(const Path& other);
    // Room for `n` elements, for builders that know how many they add.
    void reserve(size_t n) { elements_.reserve(n); }

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }
    // The path mapped by x' = x·sx + dx, y' = y·sy + dy.
    Path transformed(double sx, double sy, double dx, double dy) const;
    // The box of every point, control points too; kept as the path is made, since
    // damage, culling and group extents ask for it every frame.
    Rect boundingBox() const;

    // Replays the path into a Cairo context (after cairo_new_path).
    void addTo(cairo_t* cr) const;
    // Non-zero containment, computed with Cairo.
    bool contains(Point p) const;

  private:
    void include(Point p) {
        x0_ = std::min(x0_, p.x), x1_ = std::max(x1_, p.x);
        y0_ = std::min(y0_, p.y), y1_ = std::max(y1_, p.y);
    }

    std::vector<Element> elements_;
    double x0_ = std::numeric_limits<double>::infinity(), y0_ = x0_, x1_ = -x0_, y1_ = -x0_;
};

enum class CornerStyle { circular, continuous };

// A shape: a rule that makes a path in a rectangle.
class Shape {
  public:
    enum class Kind { rectangle, roundedRectangle, capsule, circle, ellipse, custom };

    static Shape rectangle();
    static Shape roundedRectangle(double radius, CornerStyle style = CornerStyle::continuous);
    static Shape capsule(CornerStyle style = CornerStyle::continuous);
    static Shape circle();
    static Shape ellipse();
    // A free shape; `make` draws into the given rectangle.
    static Shape custom(std::function<Path(Rect)> make);

    // Shrunk by `amount` on every side (grown for a negative amount).
    Shape inset(double amount) const;

    Kind kind() const { return kind_; }
    double radius() const { return radius_; }
    CornerStyle cornerStyle() const { return style_; }
    double insetAmount() const { return inset_; }

    Path path(Rect in) const;
    // Whether `p` is inside the outline drawn in `in` (the edge counts as inside).
    bool contains(Rect in, Point p) const;

    // Same kind, radius, style and inset (custom shapes compare by their function object).
    friend bool operator==(const Shape& a, const Shape& b);

  private:
    Kind kind_ = Kind::rectangle;
    double radius_ = 0;
    CornerStyle style_ = CornerStyle::continuous;
    double inset_ = 0;
    std::shared_ptr<const std::function<Path(Rect)>> custom_;
};

// The outline of a rounded rectangle. Continuous corners follow the smooth
// (curvature-continuous) profile: each corner starts about 1.53 radii from the
// vertex and lies inside the circular corner of the same radius.
Path roundedRectPath(Rect r, double radius, CornerStyle style);

}  // namespace view
