#include "platform/geometry.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace platform {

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
