#include "geometry/todo_strip.h"

#include <algorithm>
#include <cmath>

#include "geometry/hashing.h"
#include "platform/geometry.h"

namespace kesta {

namespace {
constexpr std::array<std::string_view, 2> kSideRaw = {"left", "right"};
constexpr std::array<std::string_view, 2> kSideTitle = {"Left", "Right"};
}  // namespace

const std::array<TodoStrip::Side, 2>& TodoStrip::Side::allCases() {
    static constexpr std::array<Side, 2> cases = {Side::left, Side::right};
    return cases;
}

std::optional<TodoStrip::Side> TodoStrip::Side::parse(std::string_view raw) {
    for (Side side : allCases()) {
        if (side.rawValue() == raw) return side;
    }
    return std::nullopt;
}

std::string_view TodoStrip::Side::rawValue() const {
    return kSideRaw[value_];
}
std::string_view TodoStrip::Side::title() const {
    return kSideTitle[value_];
}

double TodoStrip::points(double availableWidth) const {
    double w = (width > 0 && width <= 1) ? width * availableWidth : width;
    w = platform::roundHalfAwayFromZero(w);
    if (!(w > 0)) w = 0;
    return std::min(w, platform::floorWhole(availableWidth * 0.5));
}

nlohmann::ordered_json TodoStrip::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["side"] = side.rawValue();
    j["width"] = platform::jsonNumber(width);
    return j;
}

std::optional<TodoStrip> TodoStrip::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto side = j.find("side");
    auto width = j.find("width");
    if (side == j.end() || width == j.end()) return std::nullopt;
    if (!side->is_string() || !width->is_number()) return std::nullopt;
    auto parsed = Side::parse(side->get_ref<const std::string&>());
    if (!parsed) return std::nullopt;
    return TodoStrip{*parsed, width->get<double>()};
}

std::string TodoStrip::toJsonText() const {
    return toJson().dump();
}

std::optional<TodoStrip> TodoStrip::fromJsonText(std::string_view text) {
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return fromJson(j);
}

std::ostream& operator<<(std::ostream& os, TodoStrip::Side side) {
    return os << side.rawValue();
}

std::ostream& operator<<(std::ostream& os, const TodoStrip& strip) {
    return os << "TodoStrip(" << strip.side << ", " << strip.width << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::TodoStrip>::operator()(const kesta::TodoStrip& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, static_cast<int>(s.side));
    kesta::hashField(seed, s.width);
    return seed;
}
