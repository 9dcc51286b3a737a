#pragma once
// The present displays, read afresh on each call: the list that the controller, the
// window-engine interface and the snap engine work from. Main thread; no state.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/screens.h"

namespace kesta {

// One display as seen at the last read.
struct KestaDisplay {
    std::string uuid;  // the platform's UUID text
    std::uint32_t displayID = 0;
    std::string name;  // the screen's localized name
    platform::Rect frame;
    platform::Rect visibleFrame;
    bool isMain = false;
    bool isBuiltIn = false;

    friend bool operator==(const KestaDisplay&, const KestaDisplay&) = default;
};

// The displays of the present screens, in the platform's screen order; a screen without a
// display number or without a UUID is left out.
std::vector<KestaDisplay> currentDisplays();

// The present displays and the height of the primary screen (the platform's first screen,
// whose top edge is where top-left coordinates begin), which counts also when its display
// is left out of the list. None without screens.
struct DisplayLayout {
    std::vector<KestaDisplay> displays;
    std::optional<double> primaryHeight;
};
DisplayLayout currentDisplayLayout();
// The screen's display id from "NSScreenNumber"; none when missing or not a number.
std::optional<std::uint32_t> screenDisplayID(const platform::Screen& screen);
// The display's UUID text; none when the platform makes none.
std::optional<std::string> displayUUIDString(std::uint32_t displayID);

std::ostream& operator<<(std::ostream& os, const KestaDisplay& d);

}  // namespace kesta
