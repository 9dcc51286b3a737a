#pragma once
// What the window engine reports about itself; the controller reads it on every state
// refresh.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/shortcut_target.h"
#include "geometry/snap_screen.h"
#include "geometry/window_action.h"

namespace kesta {

struct KestaEngineReport {
    // At least one global shortcut is registered.
    bool shortcutsRegistered = false;
    // The targets whose key combination another application already holds.
    std::vector<ShortcutTarget> shortcutsTaken;
    // Drag snapping watches the mouse.
    bool snapAreasWatching = false;
    // The move-from-anywhere event tap exists.
    bool anywhereListening = false;
    // The screen that holds the Todo strip; none while Todo is not active.
    std::optional<std::string> todoScreen;
    // The sibling app's bar of each screen, by screen id.
    std::map<std::string, TesselStrip> tesselStrips;
    std::optional<WindowAction> lastAction;
    // The app whose window the last action moved.
    std::optional<std::string> lastActionApp;

    friend bool operator==(const KestaEngineReport&, const KestaEngineReport&) = default;
};

std::ostream& operator<<(std::ostream& os, const KestaEngineReport& report);

}  // namespace kesta
