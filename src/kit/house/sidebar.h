#pragma once
// The House sidebar parts: an entry with a round coloured icon and a title (raised when
// selected, washed when hovered), and a raised status module with a tile, a status dot, a
// title and a status line. They keep no state beyond hover; what they show and what a click
// does belongs to the caller. Main thread only.

#include <functional>
#include <string>

#include "view/view.h"

namespace house {

// A sidebar entry, 40 points high; a click runs `choose`.
view::View ColourSidebarItem(std::string title, std::string symbol, view::ColorValue color,
                             bool selected, std::function<void()> choose);

// A status module: `tile` with a green (on) or grey (off) dot over its bottom-trailing
// corner, the title and the status line beside it.
view::View SidebarStatusModule(std::string title, std::string status, bool isOn, view::View tile);

// The status dot's ring, which follows the appearance.
const view::ColorValue& statusDotRing();

}  // namespace house
