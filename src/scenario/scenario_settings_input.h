#pragma once
// More settings steps of a scenario: typing into the field that has the keys, through
// the desktop's keyboard. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace kesta {

// Whether the step is one of these.
bool isSettingsInputStep(const std::string& name);
// Plays one; false with a problem when it cannot be played.
bool playSettingsInputStep(const std::vector<std::string>& words,
                           platform::sim::SimDesktop& desktop,
                           const std::function<void(double)>& letTimePass, std::string& problem);

}  // namespace kesta
