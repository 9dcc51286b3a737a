#pragma once
// Settings steps that need more than a click: choosing in the open pop-up menu by its
// item's title and sliding a slider to a value, both through the desktop's pointer.
//
//   settings-menu TITLE [hover]     the open menu's item: hovered, then clicked unless "hover"
//   settings-slide ID VALUE [LO HI] drags the slider with that id to VALUE of LO…HI (0…24)
//
// Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/sim/sim_desktop.h"

namespace kesta {

bool isSettingsMenuStep(const std::string& name);
// `rectOf` finds a view of the settings window by id, in the desktop's bottom-left
// coordinates. False with a problem when the step cannot be played.
bool playSettingsMenuStep(
    const std::vector<std::string>& words, platform::sim::SimDesktop& desktop,
    const std::function<void(double)>& letTimePass,
    const std::function<std::optional<platform::Rect>(const std::string&)>& rectOf,
    std::string& problem);

}  // namespace kesta
