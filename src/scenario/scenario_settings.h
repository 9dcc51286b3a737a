#pragma once
// The settings window in a scenario: its steps (open, click a view by its name, type
// in the search field, back, forward, close) played through the desktop's mouse and
// keyboard. Main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kesta_controller.h"
#include "platform/sim/sim_desktop.h"

namespace kesta {

class LiveSettingsWindow;

// Puts the settings window behind the shell's controller for `controller`; frames are
// kept in `folder` when one is given.
std::shared_ptr<LiveSettingsWindow> installScenarioSettingsWindow(KestaController& controller,
                                                                  const std::filesystem::path& folder);
void removeScenarioSettingsWindow();
// Whether a step of this process showed the settings window.
bool scenarioSettingsWindowWasShown();
// Where the settings window (or its sheet) shows the view named `id`, in the desktop's
// bottom-left coordinates; none while it is not shown or has no such view.
std::optional<platform::Point> scenarioSettingsPointOf(const std::string& id);

bool isSettingsStep(const std::string& name);
// One settings step; false with a problem when it cannot be played.
bool playSettingsStep(const std::vector<std::string>& words, platform::sim::SimDesktop& desktop,
                      const std::function<void(double)>& letTimePass, std::string& problem);

}  // namespace kesta
