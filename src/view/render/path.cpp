#include "view/render/path.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "view/render/cairo_handles.h"
#include "view/render/value_hash.h"

namespace view {

void Path::arc(Point c, double r, double a0, double a1) {
    // Split into pieces of at most a quarter turn, each one cubic curve.
    double total = a1 - a0;
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(total) / (M_PI / 2) - 1e-9)));
    double step = total / pieces;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    if (elements_.empty() || elements_.back().op == Op::close)
        moveTo(start);
    else
        lineTo(start);
    for (int i = 0; i < pieces; ++i) {
        double s = a0 + step * i, e = s + step;
        Point p0{c.x + r * std::cos(s), c.y + r * std::sin(s)};
        Point p3{c.x + r * std::cos(e), c.y + r * std::sin(e)};
        Point c1{p0.x - k * r * std::sin(s), p0.y + k * r * std::cos(s)};
        Point c2{p3.x + k * r * std::sin(e), p3.y - k * r * std::cos(e)};
        curveTo(c1, c2, p3);
    }
}

void Path::addRect(Rect r) {
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    close();
}

void Path::addEllipse(Rect r) {
    // A circle arc scaled into the rectangle; the unit circle is made once, not per shape.
    static const Path unit = [] {
        Path p;
        p.arc({0, 0}, 1, 0, 2 * M_PI);
        p.close();
        return p;
    }();
    append(unit.transformed(r.width() / 2, r.height() / 2, r.midX(), r.midY()));
}

void Path::append(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    for (const auto& e : other.elements_) {
        const int n = e.op == Op::curve ? 3 : (e.op == Op::close ? 0 : 1);
        for (int i = 0; i < n; ++i) include(e.p[i]);
    }
}

Path Path::transformed(double sx, double sy, double dx, double dy) const {
    Path out;
    out.elements_ = elements_;
    for (auto& e : out.elements_) {
        for (auto& p : e.p) p = {p.x * sx + dx, p.y * sy + dy};
        const int n = e.op == Op::curve ? 3 : (e.op == Op::close ? 0 : 1);
        for (int i = 0; i < n; ++i) out.include(e.p[i]);
    }
    return out;
}

Rect Path::boundingBox() const {
    if (x0_ > x1_) return Rect{};
    return {x0_, y0_, x1_ - x0_, y1_ - y0_};
}

void Path::addTo(cairo_t* cr) const {
    for (const auto& e : elements_) {
        switch (e.op) {
            case Op::move:
                cairo_move_to(cr, e.p[0].x, e.p[0].y);
                break;
            case Op::line:
                cairo_line_to(cr, e.p[0].x, e.p[0].y);
                break;
            case Op::curve:
                cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
                break;
            case Op::close:
                cairo_close_path(cr);
                break;
        }
    }
}

bool Path::contains(Point p) const {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoContext cr(cairo_create(surface.get()));
    addTo(cr.get());
    cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(cr.get(), p.x, p.y);
}

namespace {

Path makeRoundedRectPath(Rect rect, double radius, CornerStyle style) {
    Path path;
    Rect r = rect.standardized();
    double w = r.width(), h = r.height();
    double x = r.minX(), y = r.minY(), mx = r.maxX(), my = r.maxY();
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    // A move, four corners of a line and three curves, and the close: one allocation.
    path.reserve(18);
    // The smooth profile is drawn 8 % larger than the radius: then it lies inside
    // the circular corner everywhere, also on the diagonal where the two come closest.
    constexpr double kProfile = 1.08;
    constexpr double kReach = 1.52866483 * kProfile;
    if (style == CornerStyle::circular || radius * kReach > std::min(w, h) / 2) {
        // Circular corners; also a continuous corner that has no room for its
        // smooth start (a capsule) falls back to the circle it approaches.
        if (style == CornerStyle::continuous && radius * kReach > std::min(w, h) / 2 &&
            radius < std::min(w, h) / 2) {
            radius = std::min(w, h) / 2 / kReach;
        } else {
            path.arc({mx - radius, y + radius}, radius, -M_PI / 2, 0);
            path.arc({mx - radius, my - radius}, radius, 0, M_PI / 2);
            path.arc({x + radius, my - radius}, radius, M_PI / 2, M_PI);
            path.arc({x + radius, y + radius}, radius, M_PI, 3 * M_PI / 2);
            path.close();
            return path;
        }
    }
    // One corner of the smooth profile, in a frame where the corner vertex is the
    // origin, `u` runs along the incoming edge and `v` along the outgoing one.
    struct Frame {
        Point vertex;
        double ux, uy, vx, vy;
    };
    auto at = [&](const Frame& f, double a, double b) {
        // a along the incoming edge back from the vertex, b along the outgoing edge.
        return Point{f.vertex.x - f.ux * a + f.vx * b, f.vertex.y - f.uy * a + f.vy * b};
    };
    const double R = radius * kProfile;
    auto corner = [&](const Frame& f) {
        path.lineTo(at(f, 1.52866483 * R, 0));
        path.curveTo(at(f, 1.08849323 * R, 0), at(f, 0.86840694 * R, 0),
                     at(f, 0.63149399 * R, 0.07491100 * R));
        path.curveTo(at(f, 0.37282383 * R, 0.16905956 * R), at(f, 0.16905956 * R, 0.37282383 * R),
                     at(f, 0.07491100 * R, 0.63149399 * R));
        path.curveTo(at(f, 0, 0.86840694 * R), at(f, 0, 1.08849323 * R), at(f, 0, 1.52866483 * R));
    };
    path.moveTo({x + 1.52866483 * R, y});
    corner({{mx, y}, 1, 0, 0, 1});    // top right
    corner({{mx, my}, 0, 1, -1, 0});  // bottom right
    corner({{x, my}, -1, 0, 0, -1});  // bottom left
    corner({{x, y}, 0, -1, 1, 0});    // top left
    path.close();
    return path;
}

// The inputs of one outline, bit for bit, so that a remembered outline is the very
// one they make.
struct RoundedRectKey {
    std::uint64_t bits[5];
    CornerStyle style;
    friend bool operator==(const RoundedRectKey&, const RoundedRectKey&) = default;
};

struct RoundedRectKeyHash {
    std::size_t operator()(const RoundedRectKey& k) const {
        ValueHash h;
        h.add(static_cast<std::uint64_t>(k.style));
        for (std::uint64_t b : k.bits) h.add(b);
        return static_cast<std::size_t>(h.h);
    }
};

}  // namespace

Path roundedRectPath(Rect rect, double radius, CornerStyle style) {
    // Every frame's display list asks again for the outlines of the last one (a
    // panel's grid of tiles, each card and button): each thread remembers them.
    constexpr std::size_t kMostRemembered = 2048;
    thread_local std::unordered_map<RoundedRectKey, Path, RoundedRectKeyHash> remembered;
    const RoundedRectKey key{{std::bit_cast<std::uint64_t>(rect.origin.x), std::bit_cast<std::uint64_t>(rect.origin.y),
                              std::bit_cast<std::uint64_t>(rect.size.width),
                              std::bit_cast<std::uint64_t>(rect.size.height), std::bit_cast<std::uint64_t>(radius)},
                             style};
    if (auto it = remembered.find(key); it != remembered.end()) return it->second;
    if (remembered.size() >= kMostRemembered) remembered.clear();
    return remembered.emplace(key, makeRoundedRectPath(rect, radius, style)).first->second;
}

Shape Shape::rectangle() {
    return Shape();
}

Shape Shape::roundedRectangle(double radius, CornerStyle style) {
    Shape s;
    s.kind_ = Kind::roundedRectangle;
    s.radius_ = radius;
    s.style_ = style;
    return s;
}

Shape Shape::capsule(CornerStyle style) {
    Shape s;
    s.kind_ = Kind::capsule;
    s.style_ = style;
    return s;
}

Shape Shape::circle() {
    Shape s;
    s.kind_ = Kind::circle;
    return s;
}

Shape Shape::ellipse() {
    Shape s;
    s.kind_ = Kind::ellipse;
    return s;
}

Shape Shape::custom(std::function<Path(Rect)> make) {
    Shape s;
    s.kind_ = Kind::custom;
    s.custom_ = std::make_shared<const std::function<Path(Rect)>>(std::move(make));
    return s;
}

Shape Shape::inset(double amount) const {
    Shape s = *this;
    s.inset_ += amount;
    return s;
}

Path Shape::path(Rect in) const {
    Rect r = in.standardized();
    r = Rect{r.minX() + inset_, r.minY() + inset_, std::max(0.0, r.width() - 2 * inset_),
             std::max(0.0, r.height() - 2 * inset_)};
    Path p;
    switch (kind_) {
        case Kind::rectangle:
            p.addRect(r);
            break;
        case Kind::roundedRectangle:
            // Growing or shrinking a rounded rectangle moves its corners with it.
            return roundedRectPath(r, std::max(0.0, radius_ - inset_), style_);
        case Kind::capsule:
            return roundedRectPath(r, std::min(r.width(), r.height()) / 2, CornerStyle::circular);
        case Kind::circle: {
            double d = std::min(r.width(), r.height());
            p.addEllipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
            break;
        }
        case Kind::ellipse:
            p.addEllipse(r);
            break;
        case Kind::custom:
            if (custom_) p = (*custom_)(r);
            break;
    }
    return p;
}

bool Shape::contains(Rect in, Point p) const {
    if (kind_ != Kind::custom) {
        // These outlines lie within their inset rectangle. The fill test rounds to
        // 1/256 and counts the edge as inside, so only points clearly off the
        // rectangle, or clearly within the straight-sided cross of a convex outline,
        // are answered without building the path. Hit tests ask every tile of a
        // grid on each pointer move.
        constexpr double margin = 1.0 / 64;
        Rect r = in.standardized();
        r = Rect{r.minX() + inset_, r.minY() + inset_, std::max(0.0, r.width() - 2 * inset_),
                 std::max(0.0, r.height() - 2 * inset_)};
        if (p.x < r.minX() - margin || p.x > r.maxX() + margin || p.y < r.minY() - margin ||
            p.y > r.maxY() + margin)
            return false;
        double corner = -1;  // how far a corner reaches along each side; none: unknown
        const double half = std::min(r.width(), r.height()) / 2;
        if (kind_ == Kind::rectangle) corner = 0;
        // A corner, smooth or circular, ends within 1.66 radii of its vertex.
        if (kind_ == Kind::roundedRectangle) corner = std::clamp(radius_ - inset_, 0.0, half) * 1.66;
        if (kind_ == Kind::capsule) corner = half;
        if (corner >= 0) {
            const bool inX = p.x > r.minX() + margin && p.x < r.maxX() - margin;
            const bool inY = p.y > r.minY() + margin && p.y < r.maxY() - margin;
            const bool crossX = p.x > r.minX() + corner + margin && p.x < r.maxX() - corner - margin;
            const bool crossY = p.y > r.minY() + corner + margin && p.y < r.maxY() - corner - margin;
            if ((crossX && inY) || (crossY && inX)) return true;
        }
    }
    return path(in).contains(p);
}

bool operator==(const Shape& a, const Shape& b) {
    return a.kind_ == b.kind_ && a.radius_ == b.radius_ && a.style_ == b.style_ &&
           a.inset_ == b.inset_ && a.custom_ == b.custom_;
}

}  // namespace view
