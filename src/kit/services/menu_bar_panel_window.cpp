#include "kit/services/menu_bar_panel_window.h"

namespace orrinvel {

using platform::EventType;

std::vector<platform::Event> MenuBarPressGuard::guardPress(const platform::Event& event) {
    std::vector<platform::Event> out;
    bool up = event.type == EventType::leftMouseUp;
    if (up && !pressed) {
        auto down = event;
        down.type = EventType::leftMouseDown;
        down.keyCode = 0;
        down.clickCount = event.clickCount >= 2 ? event.clickCount : 1;
        out.push_back(down);
    }
    if (event.type == EventType::leftMouseDown) pressed = true;
    out.push_back(event);
    if (up) pressed = false;
    return out;
}

PanelWindowSettings MenuBarPanelWindow::settingsFor(platform::Size contentSize) {
    return {.contentRect = {{0, 0}, contentSize},
            .showsToolTipsWhenInactive = true,
            .level = 101,  // the pop-up menu level
            .collectionBehavior = 1 + 64 + 256};
}

MenuBarPanelWindow::MenuBarPanelWindow(platform::Size contentSize)
    : view::Window(panelWindowOptions(settingsFor(contentSize))),
      settings_(settingsFor(contentSize)) {
    applyPanelWindowSettings(*this, settings_);
    setCanBecomeKey(takesKey_);
}

void MenuBarPanelWindow::setTakesKey(bool takes) {
    takesKey_ = takes;
    setCanBecomeKey(takes);
}

void MenuBarPanelWindow::sendEvent(const platform::Event& event) {
    for (const auto& e : pressGuard_.guardPress(event)) view::Window::sendEvent(e);
}

}  // namespace orrinvel
