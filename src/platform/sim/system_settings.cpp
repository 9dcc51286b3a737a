#include "platform/sim/system_settings.h"

#include <algorithm>
#include <string>

namespace platform::sim {

std::optional<pid_t> systemSettingsPid() {
    for (const RunningApplication& app : Workspace::runningApplications(std::string(kSystemSettingsBundleIdentifier)))
        return app.processIdentifier;
    return std::nullopt;
}

namespace {

// A window of layer 0 of that app, front-most first.
std::optional<WindowID> settingsWindow(const SimDesktop& desktop, pid_t pid) {
    for (WindowID n : desktop.windowOrder()) {
        auto w = desktop.window(n);
        if (w && w->pid == pid && w->layer == 0 && !w->desktopElement) return n;
    }
    return std::nullopt;
}

// Centred across the primary screen, a little below its menu bar (top-left coordinates).
Rect settingsBounds(const SimDesktop& desktop) {
    const auto screens = desktop.simScreens();
    const Rect screen = screens.empty() ? Rect{0, 0, 1440, 900} : screens.front().frame;
    const double width = std::min(kSystemSettingsWindowSize.width, screen.width());
    const double height = std::min(kSystemSettingsWindowSize.height, std::max(0.0, screen.height() - 80));
    return {screen.minX() + (screen.width() - width) / 2, 60, width, height};
}

}  // namespace

WindowID bringSystemSettingsForward() {
    SimDesktop& desktop = *SimDesktop::current();
    pid_t pid = 0;
    if (auto running = systemSettingsPid()) {
        pid = *running;
    } else {
        pid = desktop.launch({.bundleIdentifier = std::string(kSystemSettingsBundleIdentifier),
                              .localizedName = std::string("System Settings")});
    }
    WindowID window = 0;
    if (auto existing = settingsWindow(desktop, pid)) {
        window = *existing;
        desktop.updateWindow(window, [](SimWindow& w) {
            w.onScreen = true;
            w.minimized = false;
        });
    } else {
        window = desktop.addWindow({.pid = pid, .bounds = settingsBounds(desktop), .title = std::string("Accessibility")});
    }
    desktop.activate(pid);
    desktop.raiseWindow(window);
    return window;
}

}  // namespace platform::sim
