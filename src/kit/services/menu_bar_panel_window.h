#pragma once
// The borderless, non-activating, transparent panel window the menu-bar panel is shown in,
// as a model: the settings its window must carry, whether it may become key, and the press
// guard every incoming event passes through. The view layer's panel window applies the
// settings and hands its events to sendEvent.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/services/panel_window_settings.h"
#include "platform/events.h"
#include "platform/geometry.h"

namespace orrinvel {

// Makes sure that every left mouse-up the panel receives is preceded by a left mouse-down
// in it (a press that began while the panel was not there yet).
struct MenuBarPressGuard {
    // A left mouse-down was delivered and its mouse-up not yet.
    bool pressed = false;
    // The events to deliver for `event`, in order.
    std::vector<platform::Event> guardPress(const platform::Event& event);
};

class MenuBarPanelWindow {
  public:
    // `deliver` hands one event to the window's own handling.
    MenuBarPanelWindow(platform::Size contentSize, std::function<void(const platform::Event&)> deliver);

    const PanelWindowSettings& settings() const { return settings_; }
    bool takesKey() const { return takesKey_; }
    void setTakesKey(bool takes) { takesKey_ = takes; }
    bool canBecomeKeyWindow() const { return takesKey_; }
    // The panel always draws in the active appearance, also while its app is inactive.
    bool hasActiveAppearance() const { return true; }
    bool hasActiveAppearanceIgnoringKeyFocus() const { return true; }
    void sendEvent(const platform::Event& event);
    const MenuBarPressGuard& pressGuard() const { return pressGuard_; }

  private:
    PanelWindowSettings settings_;
    bool takesKey_ = true;
    MenuBarPressGuard pressGuard_;
    std::function<void(const platform::Event&)> deliver_;
};

}  // namespace orrinvel
