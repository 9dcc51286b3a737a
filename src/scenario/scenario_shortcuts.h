#pragma once
// The Shortcuts section in a scenario: choosing a target's row and restoring the
// recommended set, as the list's own row and button do. The list is longer than the
// window, so these act through the list's actions rather than a click at a point.
// Main thread.

#include <functional>
#include <string>
#include <vector>

#include "ui/settings/window/settings_context.h"

namespace kesta {

bool isShortcutsStep(const std::string& name);
// One step; false with a problem when it cannot be played.
bool playShortcutsStep(const std::vector<std::string>& words, SettingsContext context,
                       const std::function<void(double)>& letTimePass, std::string& problem);

}  // namespace kesta
