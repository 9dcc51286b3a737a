#pragma once
// The simulated desktop's System Settings: opening one of its panes (a URL of its
// scheme) launches the app when it does not run, gives it a window when it has none,
// and brings it to the front, as the real one comes forward over the asking app.

#include <optional>
#include <string_view>

#include "platform/sim/sim_desktop.h"

namespace platform::sim {

inline constexpr std::string_view kSystemSettingsScheme = "x-apple.systempreferences:";
inline constexpr std::string_view kSystemSettingsBundleIdentifier = "com.apple.systempreferences";
// The settings window's size, in points.
inline constexpr Size kSystemSettingsWindowSize{715, 600};

// On the current desktop: launches (when needed), gives a window (when it has none
// on layer 0) and activates System Settings; answers its window.
WindowID bringSystemSettingsForward();
// The running System Settings app of the current desktop, if any.
std::optional<pid_t> systemSettingsPid();

}  // namespace platform::sim
