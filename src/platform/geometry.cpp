#include "platform/geometry.h"

#include <algorithm>

namespace platform {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() { return Rect{kInf, kInf, 0, 0}; }

bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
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

double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
double Rect::midY() const { return origin.y + size.height / 2; }

bool Rect::contains(Point p) const {
    if (isEmpty()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const {
    if (isNull() || r.isNull()) return false;
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const {
    if (isEmpty() || r.isEmpty()) return false;
    return std::max(minX(), r.minX()) < std::min(maxX(), r.maxX()) &&
           std::max(minY(), r.minY()) < std::min(maxY(), r.maxY());
}

Rect Rect::intersection(const Rect& r) const {
    if (isNull() || r.isNull()) return null();
    double x0 = std::max(minX(), r.minX());
    double x1 = std::min(maxX(), r.maxX());
    double y0 = std::max(minY(), r.minY());
    double y1 = std::min(maxY(), r.maxY());
    if (x0 > x1 || y0 > y1) return null();
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& r) const {
    if (isNull()) return r.standardized();
    if (r.isNull()) return standardized();
    double x0 = std::min(minX(), r.minX());
    double x1 = std::max(maxX(), r.maxX());
    double y0 = std::min(minY(), r.minY());
    double y1 = std::max(maxY(), r.maxY());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    Rect r{s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return null();
    Rect s = standardized();
    return Rect{s.origin.x + dx, s.origin.y + dy, s.size.width, s.size.height};
}

std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}
std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << s.width << "×" << s.height;
}
std::ostream& operator<<(std::ostream& os, const Vector& v) {
    return os << "<" << v.dx << ", " << v.dy << ">";
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    if (r.isNull()) return os << "Rect(null)";
    return os << "Rect(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
              << r.size.height << ")";
}

}  // namespace platform
