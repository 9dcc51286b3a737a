#pragma once
// Which windows may be moved. Minimised and full-screen windows, dialogs, sheets, panels,
// windows that float above (or sink below) normal ones and windows whose position cannot
// be set stay where they are; the rules say why, with a reason that callers log by its raw
// name and a sentence for people. Pure values: callers read the traits.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kesta {

// What the rules need to know about a window.
struct WindowTraits {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    // The window server's layer (0 for normal windows); none when it does not list the window.
    std::optional<int> level;
    bool positionSettable = false;
    bool sizeSettable = false;
    bool isMinimized = false;
    bool isFullScreen = false;

    // An ordinary window, which the rules accept.
    static WindowTraits standard();

    friend bool operator==(const WindowTraits&, const WindowTraits&) = default;
};

// Why a window stays where it is.
class SnapRefusal {
  public:
    enum Value { unknown, notStandard, aboveNormalLevel, cannotMove, minimized, fullScreen };

    constexpr SnapRefusal(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<SnapRefusal, 6>& allCases();
    // None for any text that names no case.
    static std::optional<SnapRefusal> parse(std::string_view raw);

    std::string_view rawValue() const;
    // For people: no final full stop.
    std::string_view sentence() const;

  private:
    Value value_;
};

struct WindowRules {
    static constexpr std::string_view standardRole = "AXWindow";
    static constexpr std::string_view standardSubrole = "AXStandardWindow";

    // The first rule the window breaks, or none when it may be moved. The size being
    // settable plays no part: callers decide about resizing on their own.
    static std::optional<SnapRefusal> windowRefusal(const WindowTraits& traits);
};

std::ostream& operator<<(std::ostream& os, SnapRefusal refusal);
std::ostream& operator<<(std::ostream& os, const WindowTraits& traits);

}  // namespace kesta

template <>
struct std::hash<kesta::WindowTraits> {
    std::size_t operator()(const kesta::WindowTraits& t) const;
};

template <>
struct std::hash<kesta::SnapRefusal> {
    std::size_t operator()(kesta::SnapRefusal r) const {
        return std::hash<std::string_view>{}(r.rawValue());
    }
};
