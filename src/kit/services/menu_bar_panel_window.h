#pragma once
// The borderless, non-activating, transparent panel window the menu-bar panel is shown in:
// a view-layer window at the pop-up menu level, on every space, that may become key
// without activating the app, always drawn in the active appearance, and whose incoming
// mouse events pass through the press guard. The owner sets its content and places it.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "kit/services/menu_bar_panel_frame.h"
#include "kit/services/panel_window_settings.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "view/windows/window.h"

namespace orrinvel {

// Makes sure that every left mouse-up the panel receives is preceded by a left mouse-down
// in it (a press that began while the panel was not there yet).
struct MenuBarPressGuard {
    // A left mouse-down was delivered and its mouse-up not yet.
    bool pressed = false;
    // The events to deliver for `event`, in order.
    std::vector<platform::Event> guardPress(const platform::Event& event);
};

class MenuBarPanelWindow : public view::Window, public MenuBarPanelFrame {
  public:
    // At the origin with the content size; hidden until the owner orders it front.
    explicit MenuBarPanelWindow(platform::Size contentSize);

    static PanelWindowSettings settingsFor(platform::Size contentSize);
    const PanelWindowSettings& settings() const { return settings_; }
    bool takesKey() const { return takesKey_; }
    void setTakesKey(bool takes);
    bool canBecomeKeyWindow() const { return takesKey_; }
    // The panel always draws in the active appearance, also while its app is inactive.
    bool hasActiveAppearance() const { return true; }
    bool hasActiveAppearanceIgnoringKeyFocus() const { return true; }
    // Hands each event the press guard gives for `event` to the window's own handling.
    void sendEvent(const platform::Event& event) override;
    const MenuBarPressGuard& pressGuard() const { return pressGuard_; }

    bool isVisible() const override { return view::Window::isVisible(); }
    platform::Rect frame() const override { return view::Window::frame(); }

  private:
    PanelWindowSettings settings_;
    bool takesKey_ = true;
    MenuBarPressGuard pressGuard_;
};

}  // namespace orrinvel
