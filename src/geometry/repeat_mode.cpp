#include "geometry/repeat_mode.h"

#include <string>

namespace kesta {

namespace {
struct Texts {
    std::string_view raw;
    std::string_view title;
    std::string_view hint;
};
constexpr std::array<Texts, 4> kTexts = {{
    {"cycleSizes", "Cycle sizes",
     "Press a half or a corner again for two-thirds, then one third. Thirds, fourths and "
     "sixths step through."},
    {"acrossDisplays", "Next display",
     "Press left or right again at the screen\u2019s edge to go on to the next display."},
    {"acrossAndCycle", "Both",
     "Left and right go on to the next display; the other halves and the corners cycle sizes."},
    {"off", "Nothing", "Pressing a shortcut again leaves the window where it is."},
}};
}  // namespace

const std::array<RepeatMode, 4>& RepeatMode::allCases() {
    static constexpr std::array<RepeatMode, 4> cases = {cycleSizes, acrossDisplays, acrossAndCycle,
                                                        off};
    return cases;
}

std::optional<RepeatMode> RepeatMode::parse(std::string_view raw) {
    for (RepeatMode mode : allCases()) {
        if (mode.rawValue() == raw) return mode;
    }
    return std::nullopt;
}

std::string_view RepeatMode::rawValue() const {
    return kTexts[value_].raw;
}
std::string_view RepeatMode::title() const {
    return kTexts[value_].title;
}
std::string_view RepeatMode::hint() const {
    return kTexts[value_].hint;
}

std::optional<RepeatMode> RepeatMode::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_string()) return std::nullopt;
    return parse(j.get_ref<const std::string&>());
}

std::ostream& operator<<(std::ostream& os, RepeatMode mode) {
    return os << mode.rawValue();
}

}  // namespace kesta
