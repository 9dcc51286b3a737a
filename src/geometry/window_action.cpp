#include "geometry/window_action.h"

#include <string>
#include <utility>

namespace kesta {

namespace {

using G = WindowAction::Group;

struct ActionRow {
    std::string_view raw;
    std::string_view title;
    G::Value group;
};

constexpr std::array<ActionRow, WindowAction::count> kActions = {{
    {"leftHalf", "Left half", G::halves},
    {"rightHalf", "Right half", G::halves},
    {"centerHalf", "Centre half", G::halves},
    {"topHalf", "Top half", G::halves},
    {"bottomHalf", "Bottom half", G::halves},
    {"topLeft", "Top left", G::corners},
    {"topRight", "Top right", G::corners},
    {"bottomLeft", "Bottom left", G::corners},
    {"bottomRight", "Bottom right", G::corners},
    {"firstThird", "First third", G::thirds},
    {"centerThird", "Centre third", G::thirds},
    {"lastThird", "Last third", G::thirds},
    {"firstTwoThirds", "First two-thirds", G::thirds},
    {"centerTwoThirds", "Centre two-thirds", G::thirds},
    {"lastTwoThirds", "Last two-thirds", G::thirds},
    {"firstFourth", "First fourth", G::fourths},
    {"secondFourth", "Second fourth", G::fourths},
    {"thirdFourth", "Third fourth", G::fourths},
    {"lastFourth", "Last fourth", G::fourths},
    {"firstThreeFourths", "First three-fourths", G::fourths},
    {"centerThreeFourths", "Centre three-fourths", G::fourths},
    {"lastThreeFourths", "Last three-fourths", G::fourths},
    {"topLeftSixth", "Top left sixth", G::sixths},
    {"topCenterSixth", "Top centre sixth", G::sixths},
    {"topRightSixth", "Top right sixth", G::sixths},
    {"bottomLeftSixth", "Bottom left sixth", G::sixths},
    {"bottomCenterSixth", "Bottom centre sixth", G::sixths},
    {"bottomRightSixth", "Bottom right sixth", G::sixths},
    {"maximize", "Maximise", G::size},
    {"almostMaximize", "Almost maximise", G::size},
    {"maximizeHeight", "Maximise height", G::size},
    {"maximizeWidth", "Maximise width", G::size},
    {"larger", "Make larger", G::size},
    {"smaller", "Make smaller", G::size},
    {"center", "Centre", G::place},
    {"restore", "Restore", G::place},
    {"moveLeft", "Move left", G::place},
    {"moveRight", "Move right", G::place},
    {"moveUp", "Move up", G::place},
    {"moveDown", "Move down", G::place},
    {"nextDisplay", "Next display", G::place},
    {"previousDisplay", "Previous display", G::place},
}};

struct GroupRow {
    std::string_view raw;
    std::string_view title;
    std::size_t first;  // action numbers first ..< end
    std::size_t end;
};

constexpr std::array<GroupRow, G::count> kGroups = {{
    {"halves", "Halves", 0, 5},
    {"corners", "Corners", 5, 9},
    {"thirds", "Thirds", 9, 15},
    {"fourths", "Fourths", 15, 22},
    {"sixths", "Sixths", 22, 28},
    {"size", "Size", 28, 34},
    {"place", "Place", 34, 42},
}};

template <std::size_t... I>
constexpr std::array<WindowAction, sizeof...(I)> makeAll(std::index_sequence<I...>) {
    return {{static_cast<WindowAction::Value>(I)...}};
}

constexpr KeyModifiers kControlOption = KeyModifiers::control | KeyModifiers::option;

constexpr std::string_view kTwoThirdsThenThird = "Again for two-thirds, then a third";
constexpr std::string_view kAtTheEdge = "Again at the edge to go on to the next display";

}  // namespace

// Groups.

const std::array<G, G::count>& G::allCases() {
    static constexpr std::array<G, G::count> cases = {halves, corners, thirds, fourths,
                                                      sixths, size,    place};
    return cases;
}

std::optional<G> G::parse(std::string_view raw) {
    for (G group : allCases()) {
        if (group.rawValue() == raw) return group;
    }
    return std::nullopt;
}

std::string_view G::rawValue() const {
    return kGroups[value_].raw;
}
std::string_view G::title() const {
    return kGroups[value_].title;
}

std::span<const WindowAction> G::actions() const {
    const auto& all = WindowAction::allCases();
    const auto& row = kGroups[value_];
    return std::span<const WindowAction>(all.data() + row.first, row.end - row.first);
}

std::optional<G> G::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_string()) return std::nullopt;
    return parse(j.get_ref<const std::string&>());
}

// Actions.

const std::array<WindowAction, WindowAction::count>& WindowAction::allCases() {
    static constexpr auto cases = makeAll(std::make_index_sequence<count>{});
    return cases;
}

std::optional<WindowAction> WindowAction::parse(std::string_view raw) {
    for (WindowAction action : allCases()) {
        if (action.rawValue() == raw) return action;
    }
    return std::nullopt;
}

std::string_view WindowAction::rawValue() const {
    return kActions[value_].raw;
}
std::string_view WindowAction::title() const {
    return kActions[value_].title;
}
G WindowAction::group() const {
    return kActions[value_].group;
}

GapDimension WindowAction::gapDimensions() const {
    if (value_ <= maximize) return GapDimension::both;
    if (value_ == maximizeHeight) return GapDimension::vertical;
    if (value_ == maximizeWidth) return GapDimension::horizontal;
    return GapDimension{};
}

GapEdges WindowAction::innerEdges() const {
    switch (value_) {
        case leftHalf:
            return GapEdges::right;
        case rightHalf:
            return GapEdges::left;
        case topHalf:
            return GapEdges::bottom;
        case bottomHalf:
            return GapEdges::top;
        case topLeft:
            return GapEdges::right | GapEdges::bottom;
        case topRight:
            return GapEdges::left | GapEdges::bottom;
        case bottomLeft:
            return GapEdges::right | GapEdges::top;
        case bottomRight:
            return GapEdges::left | GapEdges::top;
        default:
            return GapEdges{};
    }
}

std::optional<KeyShortcut> WindowAction::defaultShortcut() const {
    const auto with = [](KeyCode key, KeyModifiers modifiers) {
        return std::optional<KeyShortcut>(KeyShortcut{key, modifiers});
    };
    const KeyModifiers co = kControlOption;
    switch (value_) {
        case leftHalf:
            return with(KeyCode::leftArrow, co);
        case rightHalf:
            return with(KeyCode::rightArrow, co);
        case topHalf:
            return with(KeyCode::upArrow, co);
        case bottomHalf:
            return with(KeyCode::downArrow, co);
        case topLeft:
            return with(KeyCode::u, co);
        case topRight:
            return with(KeyCode::i, co);
        case bottomLeft:
            return with(KeyCode::j, co);
        case bottomRight:
            return with(KeyCode::k, co);
        case firstThird:
            return with(KeyCode::d, co);
        case centerThird:
            return with(KeyCode::f, co);
        case lastThird:
            return with(KeyCode::g, co);
        case firstTwoThirds:
            return with(KeyCode::e, co);
        case centerTwoThirds:
            return with(KeyCode::r, co);
        case lastTwoThirds:
            return with(KeyCode::t, co);
        case maximize:
            return with(KeyCode::returnKey, co);
        case maximizeHeight:
            return with(KeyCode::upArrow, co | KeyModifiers::shift);
        case larger:
            return with(KeyCode::equals, co);
        case smaller:
            return with(KeyCode::minus, co);
        case center:
            return with(KeyCode::c, co);
        case restore:
            return with(KeyCode::deleteKey, co);
        case nextDisplay:
            return with(KeyCode::rightArrow, co | KeyModifiers::command);
        case previousDisplay:
            return with(KeyCode::leftArrow, co | KeyModifiers::command);
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> WindowAction::repeatHint(RepeatMode mode) const {
    if (mode == RepeatMode::off) return std::nullopt;
    switch (value_) {
        case leftHalf:
        case rightHalf:
            switch (mode) {
                case RepeatMode::cycleSizes:
                    return kTwoThirdsThenThird;
                case RepeatMode::acrossDisplays:
                    return "Again to go on to the next display";
                default:
                    return "Again for the next display, or two-thirds on one screen";
            }
        case centerHalf:
        case topHalf:
        case bottomHalf:
        case topLeft:
        case topRight:
        case bottomLeft:
        case bottomRight:
            if (mode.cyclesSizes()) return kTwoThirdsThenThird;
            return std::nullopt;
        case firstThird:
        case lastThird:
            return "Again for the next third";
        case firstTwoThirds:
        case lastTwoThirds:
        case firstThreeFourths:
        case lastThreeFourths:
            return "Again for the other side\u2019s";
        case firstFourth:
        case lastFourth:
            return "Again for the next fourth";
        case secondFourth:
        case thirdFourth:
            return "Again for three-fourths, then the centre half";
        case topLeftSixth:
        case topRightSixth:
        case bottomLeftSixth:
        case bottomRightSixth:
            return "Again for the next sixth";
        case topCenterSixth:
        case bottomCenterSixth:
            return "Again for two-sixths, right then left";
        case moveLeft:
        case moveRight:
            if (mode.goesAcrossDisplays()) return kAtTheEdge;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<WindowAction> WindowAction::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_string()) return std::nullopt;
    return parse(j.get_ref<const std::string&>());
}

std::ostream& operator<<(std::ostream& os, WindowAction action) {
    return os << action.rawValue();
}

std::ostream& operator<<(std::ostream& os, WindowAction::Group group) {
    return os << group.rawValue();
}

}  // namespace kesta
