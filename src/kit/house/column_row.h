#pragma once
// One row of a House column list: a colour tile, a title and an optional subtitle as the
// clickable part, then a control of the caller's at the trailing end, outside it. Tinted with
// the row's colour when selected, washed when hovered. Keeps no state beyond hover. Main
// thread only.

#include <functional>
#include <optional>
#include <string>

#include "view/view.h"

namespace house {

struct ColourColumnRowOptions {
    std::string symbol;
    view::ColorValue color;
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    // Off greys the tile and softens the title; the selection keeps the row's own colour.
    bool isOn = true;
    std::function<void()> choose;
};

// Exactly 50 points high; a click of the clickable part runs `choose`, a click of `trailing`
// does not.
view::View ColourColumnRow(ColourColumnRowOptions row, view::View trailing = view::EmptyView());

}  // namespace house
