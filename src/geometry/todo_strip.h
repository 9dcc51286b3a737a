#pragma once
// The Todo strip: the band along the left or right side of one screen that the Todo app
// keeps for its window. Snapping leaves it free (SnapScreen::usableArea); its stored form
// is the JSON under kesta.todo.strip.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kesta {

struct TodoStrip {
    // The screen edge the strip hugs.
    class Side {
      public:
        enum Value { left, right };

        constexpr Side(Value v) : value_(v) {}
        constexpr operator Value() const { return value_; }

        static const std::array<Side, 2>& allCases();
        static std::optional<Side> parse(std::string_view raw);
        std::string_view rawValue() const;
        std::string_view id() const { return rawValue(); }
        std::string_view title() const;

      private:
        Value value_;
    };

    Side side = Side::right;
    // Above 0 and at most 1: a share of the screen's visible width; otherwise points.
    // Zero or less means no strip.
    double width = 400;

    static const TodoStrip defaultStrip;  // right, 400 points
    static constexpr double defaultWidth = 400;
    // What the Todo settings offer; the geometry does not enforce it.
    static constexpr double widthRangeMin = 240;
    static constexpr double widthRangeMax = 900;

    // The strip's width in whole points for an available width: a share is taken of it,
    // the result is rounded (halves away from zero), never below 0 and never more than
    // half the available width (rounded down).
    double points(double availableWidth) const;

    // {"side": "left"|"right", "width": number}. Decoding needs both members (other
    // members are ignored) and gives none for anything else.
    nlohmann::ordered_json toJson() const;
    static std::optional<TodoStrip> fromJson(const nlohmann::ordered_json& j);
    // The stored bytes: compact JSON text.
    std::string toJsonText() const;
    static std::optional<TodoStrip> fromJsonText(std::string_view text);

    friend bool operator==(const TodoStrip&, const TodoStrip&) = default;
};

inline constexpr TodoStrip TodoStrip::defaultStrip{TodoStrip::Side::right, 400};

std::ostream& operator<<(std::ostream& os, TodoStrip::Side side);
std::ostream& operator<<(std::ostream& os, const TodoStrip& strip);

}  // namespace kesta

template <>
struct std::hash<kesta::TodoStrip> {
    std::size_t operator()(const kesta::TodoStrip& s) const;
};
