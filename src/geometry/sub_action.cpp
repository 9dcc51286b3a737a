#include "geometry/sub_action.h"

#include <string>
#include <utility>

namespace kesta {

namespace {
struct Texts {
    std::string_view raw;
    std::string_view title;
};
constexpr std::array<Texts, SubAction::count> kTexts = {{
    {"leftThird", "Left third"},
    {"centerVerticalThird", "Centre third"},
    {"rightThird", "Right third"},
    {"leftTwoThirds", "Left two-thirds"},
    {"rightTwoThirds", "Right two-thirds"},
    {"topThird", "Top third"},
    {"centerHorizontalThird", "Centre third"},
    {"bottomThird", "Bottom third"},
    {"topTwoThirds", "Top two-thirds"},
    {"bottomTwoThirds", "Bottom two-thirds"},
    {"leftFourth", "Left fourth"},
    {"centerLeftFourth", "Second fourth"},
    {"centerRightFourth", "Third fourth"},
    {"rightFourth", "Right fourth"},
    {"topFourth", "Top fourth"},
    {"centerTopFourth", "Second fourth"},
    {"centerBottomFourth", "Third fourth"},
    {"bottomFourth", "Bottom fourth"},
    {"rightThreeFourths", "Right three-fourths"},
    {"bottomThreeFourths", "Bottom three-fourths"},
    {"leftThreeFourths", "Left three-fourths"},
    {"topThreeFourths", "Top three-fourths"},
    {"centerVerticalThreeFourths", "Centre three-fourths"},
    {"centerHorizontalThreeFourths", "Centre three-fourths"},
    {"centerVerticalHalf", "Centre half"},
    {"centerHorizontalHalf", "Centre half"},
    {"topLeftSixthLandscape", "Top left sixth"},
    {"topCenterSixthLandscape", "Top centre sixth"},
    {"topRightSixthLandscape", "Top right sixth"},
    {"bottomLeftSixthLandscape", "Bottom left sixth"},
    {"bottomCenterSixthLandscape", "Bottom centre sixth"},
    {"bottomRightSixthLandscape", "Bottom right sixth"},
    {"topLeftSixthPortrait", "Top left sixth"},
    {"topRightSixthPortrait", "Top right sixth"},
    {"leftCenterSixthPortrait", "Middle left sixth"},
    {"rightCenterSixthPortrait", "Middle right sixth"},
    {"bottomLeftSixthPortrait", "Bottom left sixth"},
    {"bottomRightSixthPortrait", "Bottom right sixth"},
    {"topLeftTwoSixthsLandscape", "Top left two-sixths"},
    {"topLeftTwoSixthsPortrait", "Top left two-sixths"},
    {"topRightTwoSixthsLandscape", "Top right two-sixths"},
    {"topRightTwoSixthsPortrait", "Top right two-sixths"},
    {"bottomLeftTwoSixthsLandscape", "Bottom left two-sixths"},
    {"bottomLeftTwoSixthsPortrait", "Bottom left two-sixths"},
    {"bottomRightTwoSixthsLandscape", "Bottom right two-sixths"},
    {"bottomRightTwoSixthsPortrait", "Bottom right two-sixths"},
}};

template <std::size_t... I>
constexpr std::array<SubAction, sizeof...(I)> makeAll(std::index_sequence<I...>) {
    return {{static_cast<SubAction::Value>(I)...}};
}
}  // namespace

const std::array<SubAction, SubAction::count>& SubAction::allCases() {
    static constexpr auto cases = makeAll(std::make_index_sequence<SubAction::count>{});
    return cases;
}

std::optional<SubAction> SubAction::parse(std::string_view raw) {
    for (SubAction sub : allCases()) {
        if (sub.rawValue() == raw) return sub;
    }
    return std::nullopt;
}

std::string_view SubAction::rawValue() const {
    return kTexts[value_].raw;
}
std::string_view SubAction::title() const {
    return kTexts[value_].title;
}

std::optional<SubAction> SubAction::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_string()) return std::nullopt;
    return parse(j.get_ref<const std::string&>());
}

std::ostream& operator<<(std::ostream& os, SubAction sub) {
    return os << sub.rawValue();
}

}  // namespace kesta
