#include "scenario/scenario_settings_input.h"
#include "scenario/scenario_console.h"

#include "platform/events.h"
#include "view/windows/window.h"

namespace kesta {

bool isSettingsInputStep(const std::string& name) {
    return name == "settings-type";
}

bool playSettingsInputStep(const std::vector<std::string>& w, platform::sim::SimDesktop& desktop,
                           const std::function<void(double)>& letTimePass, std::string& problem) {
    if (w.size() != 2) {
        problem = "usage: " + w[0] + " TEXT";
        return false;
    }
    // Replaces what the field holds, as a person selecting all and typing would.
    desktop.pressKey(0, platform::EventModifierFlags::command, "a");
    for (char c : w[1]) desktop.pressKey(0, 0, std::string(1, c));
    letTimePass(0.5);
    sayStepLine("typed: \"" + w[1] + "\"");
    return true;
}

}  // namespace kesta
