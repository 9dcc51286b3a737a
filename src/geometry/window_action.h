#pragma once
// The fixed vocabulary of places and changes a window can be sent to. Every road into a
// window move names one; the raw name is the stored and logged identity, the title the
// label users see.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "geometry/gap.h"
#include "geometry/key_shortcut.h"
#include "geometry/repeat_mode.h"

namespace kesta {

class WindowAction {
  public:
    // Numbered 0 to 41 in this order, the order of the panel and the shortcut list.
    enum Value {
        leftHalf,
        rightHalf,
        centerHalf,
        topHalf,
        bottomHalf,
        topLeft,
        topRight,
        bottomLeft,
        bottomRight,
        firstThird,
        centerThird,
        lastThird,
        firstTwoThirds,
        centerTwoThirds,
        lastTwoThirds,
        firstFourth,
        secondFourth,
        thirdFourth,
        lastFourth,
        firstThreeFourths,
        centerThreeFourths,
        lastThreeFourths,
        topLeftSixth,
        topCenterSixth,
        topRightSixth,
        bottomLeftSixth,
        bottomCenterSixth,
        bottomRightSixth,
        maximize,
        almostMaximize,
        maximizeHeight,
        maximizeWidth,
        larger,
        smaller,
        center,
        restore,
        moveLeft,
        moveRight,
        moveUp,
        moveDown,
        nextDisplay,
        previousDisplay,
    };
    static constexpr std::size_t count = 42;

    // The seven groups that order the panel's action grid and the shortcut pages.
    class Group {
      public:
        enum Value { halves, corners, thirds, fourths, sixths, size, place };
        static constexpr std::size_t count = 7;

        constexpr Group(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static const std::array<Group, count>& allCases();
        static std::optional<Group> parse(std::string_view raw);

        std::string_view rawValue() const;
        std::string_view id() const { return rawValue(); }
        std::string_view title() const;
        // The group's actions in action-number order.
        std::span<const WindowAction> actions() const;

        nlohmann::ordered_json toJson() const { return rawValue(); }
        static std::optional<Group> fromJson(const nlohmann::ordered_json& j);

      private:
        Value value_;
    };

    constexpr WindowAction(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<WindowAction, count>& allCases();
    // Exact, case-sensitive raw names only.
    static std::optional<WindowAction> parse(std::string_view raw);

    int number() const { return static_cast<int>(value_); }
    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    Group group() const;

    // The dimensions on which the action keeps the gap, and the edges that face a
    // neighbouring window (halves and corners only).
    GapDimension gapDimensions() const;
    GapEdges innerEdges() const;

    // The built-in shortcut, if the action ships with one.
    std::optional<KeyShortcut> defaultShortcut() const;
    // What pressing the shortcut again does under the mode, shown next to the action; none
    // when pressing again does nothing.
    std::optional<std::string_view> repeatHint(RepeatMode mode) const;

    nlohmann::ordered_json toJson() const { return rawValue(); }
    static std::optional<WindowAction> fromJson(const nlohmann::ordered_json& j);

  private:
    Value value_;
};

std::ostream& operator<<(std::ostream& os, WindowAction action);
std::ostream& operator<<(std::ostream& os, WindowAction::Group group);

}  // namespace kesta

template <>
struct std::hash<kesta::WindowAction> {
    std::size_t operator()(kesta::WindowAction a) const {
        return std::hash<int>{}(static_cast<int>(a));
    }
};
template <>
struct std::hash<kesta::WindowAction::Group> {
    std::size_t operator()(kesta::WindowAction::Group g) const {
        return std::hash<int>{}(static_cast<int>(g));
    }
};
