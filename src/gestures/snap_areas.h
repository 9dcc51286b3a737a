#pragma once
// Drag snap areas: the eight edges and corners of a screen, what each does on landscape and
// on portrait screens, the stored form of those choices, and the hit test that turns the
// pointer position during a window drag into one window action on one screen.
//
// Plain values and pure functions. Coordinates: bottom-left origin, y up; maxY of a screen
// frame is its top edge.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/snap_screen.h"
#include "geometry/window_action.h"
#include "platform/expected.h"
#include "platform/geometry.h"

namespace kesta {

// The eight snap areas of a screen, in this order.
class SnapDirectional {
  public:
    enum Value { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };
    static constexpr std::size_t count = 8;

    constexpr SnapDirectional(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<SnapDirectional, count>& allCases();
    static std::optional<SnapDirectional> parse(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view title() const;
    bool isCorner() const;

  private:
    Value value_;
};

// A screen is landscape when its frame is strictly wider than high; a square is portrait.
class ScreenOrientation {
  public:
    enum Value { landscape, portrait };

    constexpr ScreenOrientation(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<ScreenOrientation, 2>& allCases();
    static std::optional<ScreenOrientation> parse(std::string_view raw);
    static ScreenOrientation of(const platform::Rect& frame);
    std::string_view rawValue() const;
    std::string_view title() const;

  private:
    Value value_;
};

class SnapAreaChoice;

// An area that resolves to one of several actions by where the pointer is along the edge.
class CompoundSnapArea {
  public:
    enum Value {
        leftTopBottomHalf,
        rightTopBottomHalf,
        thirds,
        portraitThirdsSide,
        halves,
        topSixths,
        bottomSixths,
        fourths,
        portraitTopBottomHalves,
    };
    static constexpr std::size_t count = 9;

    constexpr CompoundSnapArea(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<CompoundSnapArea, count>& allCases();
    static std::optional<CompoundSnapArea> parse(std::string_view raw);
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view detail() const;
    // Where and for which orientations the settings offer it.
    std::span<const SnapDirectional> directionals() const;
    std::span<const ScreenOrientation> orientations() const;
    // The actions it can resolve to, in table order.
    std::span<const WindowAction> actions() const;

    // The choices the settings menu offers at one edge or corner: none, the compound areas
    // offered there, then every placing action (33, leftHalf to maximizeWidth and center).
    static std::vector<SnapAreaChoice> available(SnapDirectional directional,
                                                 ScreenOrientation orientation);

  private:
    Value value_;
};

// What one edge or corner does: always one action, a compound area, or nothing.
class SnapAreaChoice {
  public:
    enum class Kind { none, action, compound };

    static constexpr SnapAreaChoice none() { return SnapAreaChoice(); }
    static constexpr SnapAreaChoice action(WindowAction a) {
        return SnapAreaChoice(Kind::action, a, CompoundSnapArea::thirds);
    }
    static constexpr SnapAreaChoice compound(CompoundSnapArea c) {
        return SnapAreaChoice(Kind::compound, WindowAction::leftHalf, c);
    }

    Kind kind() const { return kind_; }
    std::optional<WindowAction> windowAction() const;
    std::optional<CompoundSnapArea> compoundArea() const;

    // The action's or compound area's title, "Nothing" for none.
    std::string_view title() const;
    // "action:<name>", "compound:<name>" or "none".
    std::string storageText() const;
    // Exactly the forms storageText writes, case-sensitive; none for anything else.
    static std::optional<SnapAreaChoice> fromStorageText(std::string_view text);

    // On its own a choice is one JSON string of its storage text. The error of a string that
    // does not parse is "Unknown snap area " and the text.
    nlohmann::ordered_json toJson() const { return storageText(); }
    static platform::Expected<SnapAreaChoice, std::string> fromJson(
        const nlohmann::ordered_json& j);

    friend bool operator==(const SnapAreaChoice& a, const SnapAreaChoice& b);

  private:
    constexpr SnapAreaChoice() = default;
    constexpr SnapAreaChoice(Kind k, WindowAction a, CompoundSnapArea c)
        : kind_(k), action_(a), compound_(c) {}

    Kind kind_ = Kind::none;
    WindowAction action_ = WindowAction::leftHalf;
    CompoundSnapArea compound_ = CompoundSnapArea::thirds;
};

struct SnapAreaLayoutDecoding;

// The choices of one orientation. An edge without an entry behaves as none (but a layout
// holding an explicit none is not equal to one without the entry).
struct SnapAreaLayout {
    std::map<SnapDirectional, SnapAreaChoice> areas;

    static const SnapAreaLayout& defaultLandscape();
    static const SnapAreaLayout& defaultPortrait();
    static const SnapAreaLayout& defaultFor(ScreenOrientation orientation);

    // An edge of a layout read and set through the subscript: reading behaves as choice
    // (no entry is made), assigning as setChoice.
    class Entry {
      public:
        operator SnapAreaChoice() const { return layout_.choice(directional_); }
        Entry& operator=(SnapAreaChoice choice) {
            layout_.setChoice(choice, directional_);
            return *this;
        }
        Entry& operator=(const Entry& other) { return *this = SnapAreaChoice(other); }
        friend bool operator==(const Entry& a, const SnapAreaChoice& b) {
            return SnapAreaChoice(a) == b;
        }

      private:
        friend struct SnapAreaLayout;
        Entry(SnapAreaLayout& layout, SnapDirectional directional)
            : layout_(layout), directional_(directional) {}
        SnapAreaLayout& layout_;
        SnapDirectional directional_;
    };

    SnapAreaChoice choice(SnapDirectional directional) const;
    void setChoice(SnapAreaChoice choice, SnapDirectional directional);
    SnapAreaChoice operator[](SnapDirectional directional) const { return choice(directional); }
    Entry operator[](SnapDirectional directional) { return Entry(*this, directional); }

    // One member per entry, edge raw text to choice storage text, in edge order.
    nlohmann::ordered_json toJson() const;
    std::string toJsonText() const;
    // Needs an object whose member values are all strings; members with an unknown edge or
    // choice are dropped. Anything else (also an object with a member that is no string)
    // is none: the store then uses the orientation's default.
    static std::optional<SnapAreaLayout> fromJson(const nlohmann::ordered_json& j);
    // The same, with one line per member left out (or, without a layout, the reason).
    using Decoded = SnapAreaLayoutDecoding;
    static Decoded decode(const nlohmann::ordered_json& j);
    static std::optional<SnapAreaLayout> fromJsonText(std::string_view text);

    friend bool operator==(const SnapAreaLayout&, const SnapAreaLayout&) = default;
};

// What a stored layout gave, and what it left out.
struct SnapAreaLayoutDecoding {
    std::optional<SnapAreaLayout> layout;
    std::vector<std::string> dropped;
};

// The hit-test geometry in points. The drag snapper uses the defaults; no setting changes
// them.
struct SnapMargins {
    double top = 5;      // depth of the top strip, down from maxY
    double bottom = 5;   // depth of the bottom strip, up from minY
    double left = 5;     // width of the left strip, from minX
    double right = 5;    // width of the right strip, from maxX
    double corner = 20;  // added to both adjoining strips to make the corner squares
    // Along the left and right edges: the stretch beyond the top or bottom strip in which
    // side areas pick the top or bottom half.
    double shortEdge = 145;

    static const SnapMargins defaultMargins;

    nlohmann::ordered_json toJson() const;
    static std::optional<SnapMargins> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const SnapMargins&, const SnapMargins&) = default;
};

inline constexpr SnapMargins SnapMargins::defaultMargins{};

// The result of the hit test.
struct SnapArea {
    int screenIndex = 0;  // into the screen list the hit test was given
    SnapDirectional directional = SnapDirectional::top;
    WindowAction action = WindowAction::maximize;  // compound areas already resolved

    friend bool operator==(const SnapArea&, const SnapArea&) = default;
};

struct SnapAreas {
    // The edge or corner of the frame under the point; none off the frame (its border
    // counts as inside) or away from its edges.
    static std::optional<SnapDirectional> directional(platform::Point point,
                                                      const platform::Rect& frame,
                                                      const SnapMargins& margins);

    // The action a compound area gives at the point; `previous` is the action of the last
    // hit of the same drag, which makes two-thirds, sixths and fourths reachable by sliding.
    static std::optional<WindowAction> resolve(CompoundSnapArea area, const SnapMargins& margins,
                                               std::optional<WindowAction> previous,
                                               platform::Point point, const platform::Rect& frame);

    // The snap area under the pointer: the first screen, in list order, whose frame edge or
    // corner under the pointer holds a choice. Only `previous`'s action is used.
    static std::optional<SnapArea> area(platform::Point pointer,
                                        std::span<const SnapScreen> screens,
                                        const SnapAreaLayout& landscape,
                                        const SnapAreaLayout& portrait,
                                        const std::optional<SnapArea>& previous,
                                        const SnapMargins& margins);
};

std::ostream& operator<<(std::ostream& os, SnapDirectional d);
std::ostream& operator<<(std::ostream& os, ScreenOrientation o);
std::ostream& operator<<(std::ostream& os, CompoundSnapArea c);
std::ostream& operator<<(std::ostream& os, const SnapAreaChoice& c);
std::ostream& operator<<(std::ostream& os, const SnapAreaLayout& l);
std::ostream& operator<<(std::ostream& os, const SnapMargins& m);
std::ostream& operator<<(std::ostream& os, const SnapArea& a);

}  // namespace kesta

template <>
struct std::hash<kesta::SnapDirectional> {
    std::size_t operator()(kesta::SnapDirectional d) const {
        return std::hash<int>{}(static_cast<int>(d));
    }
};
template <>
struct std::hash<kesta::ScreenOrientation> {
    std::size_t operator()(kesta::ScreenOrientation o) const {
        return std::hash<int>{}(static_cast<int>(o));
    }
};
template <>
struct std::hash<kesta::CompoundSnapArea> {
    std::size_t operator()(kesta::CompoundSnapArea c) const {
        return std::hash<int>{}(static_cast<int>(c));
    }
};
template <>
struct std::hash<kesta::SnapAreaChoice> {
    std::size_t operator()(const kesta::SnapAreaChoice& c) const;
};
// Independent of entry order.
template <>
struct std::hash<kesta::SnapAreaLayout> {
    std::size_t operator()(const kesta::SnapAreaLayout& l) const;
};
template <>
struct std::hash<kesta::SnapMargins> {
    std::size_t operator()(const kesta::SnapMargins& m) const;
};
template <>
struct std::hash<kesta::SnapArea> {
    std::size_t operator()(const kesta::SnapArea& a) const;
};
