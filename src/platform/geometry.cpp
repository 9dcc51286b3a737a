#include "platform/geometry.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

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

bool Rect::containsIncludingEdges(Point p) const {
    if (isNull()) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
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

nlohmann::ordered_json jsonNumber(double v) {
    // Within ±2^53 every whole double is exact as a 64-bit integer.
    constexpr double kExactLimit = 9007199254740992.0;
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) <= kExactLimit) {
        return static_cast<std::int64_t>(v);
    }
    return v;
}

nlohmann::ordered_json toJson(const Point& p) {
    return nlohmann::ordered_json::array({jsonNumber(p.x), jsonNumber(p.y)});
}

nlohmann::ordered_json toJson(const Size& s) {
    return nlohmann::ordered_json::array({jsonNumber(s.width), jsonNumber(s.height)});
}

nlohmann::ordered_json toJson(const Rect& r) {
    return nlohmann::ordered_json::array({toJson(r.origin), toJson(r.size)});
}

namespace {
std::optional<std::pair<double, double>> numberPair(const nlohmann::ordered_json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        return std::nullopt;
    }
    return std::pair{j[0].get<double>(), j[1].get<double>()};
}
}  // namespace

std::optional<Point> pointFromJson(const nlohmann::ordered_json& j) {
    auto pair = numberPair(j);
    if (!pair) return std::nullopt;
    return Point{pair->first, pair->second};
}

std::optional<Size> sizeFromJson(const nlohmann::ordered_json& j) {
    auto pair = numberPair(j);
    if (!pair) return std::nullopt;
    return Size{pair->first, pair->second};
}

std::optional<Rect> rectFromJson(const nlohmann::ordered_json& j) {
    if (!j.is_array() || j.size() != 2) return std::nullopt;
    auto origin = pointFromJson(j[0]);
    auto size = sizeFromJson(j[1]);
    if (!origin || !size) return std::nullopt;
    return Rect{*origin, *size};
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
