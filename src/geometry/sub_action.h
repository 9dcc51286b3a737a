#pragma once
// The finer placements that window actions report and that repeated presses step through:
// thirds, two-thirds, fourths, three-fourths, centre halves, sixths and two-sixths, each
// in its landscape or portrait form. Stored in the snap history and logged by raw name.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kesta {

class SubAction {
  public:
    enum Value {
        leftThird,
        centerVerticalThird,
        rightThird,
        leftTwoThirds,
        rightTwoThirds,
        topThird,
        centerHorizontalThird,
        bottomThird,
        topTwoThirds,
        bottomTwoThirds,
        leftFourth,
        centerLeftFourth,
        centerRightFourth,
        rightFourth,
        topFourth,
        centerTopFourth,
        centerBottomFourth,
        bottomFourth,
        rightThreeFourths,
        bottomThreeFourths,
        leftThreeFourths,
        topThreeFourths,
        centerVerticalThreeFourths,
        centerHorizontalThreeFourths,
        centerVerticalHalf,
        centerHorizontalHalf,
        topLeftSixthLandscape,
        topCenterSixthLandscape,
        topRightSixthLandscape,
        bottomLeftSixthLandscape,
        bottomCenterSixthLandscape,
        bottomRightSixthLandscape,
        topLeftSixthPortrait,
        topRightSixthPortrait,
        leftCenterSixthPortrait,
        rightCenterSixthPortrait,
        bottomLeftSixthPortrait,
        bottomRightSixthPortrait,
        topLeftTwoSixthsLandscape,
        topLeftTwoSixthsPortrait,
        topRightTwoSixthsLandscape,
        topRightTwoSixthsPortrait,
        bottomLeftTwoSixthsLandscape,
        bottomLeftTwoSixthsPortrait,
        bottomRightTwoSixthsLandscape,
        bottomRightTwoSixthsPortrait,
    };
    static constexpr std::size_t count = 46;

    constexpr SubAction(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<SubAction, count>& allCases();
    static std::optional<SubAction> parse(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view title() const;

    nlohmann::ordered_json toJson() const { return rawValue(); }
    static std::optional<SubAction> fromJson(const nlohmann::ordered_json& j);

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, SubAction sub);

}  // namespace kesta

template <>
struct std::hash<kesta::SubAction> {
    std::size_t operator()(kesta::SubAction s) const {
        return std::hash<int>{}(static_cast<int>(s));
    }
};
