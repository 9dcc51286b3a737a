#include "kit/services/panel_window_settings.h"

namespace orrinvel {

view::Window::Options panelWindowOptions(const PanelWindowSettings& settings) {
    return {.frame = settings.contentRect, .styleMask = settings.styleMask, .isPanel = true};
}

void applyPanelWindowSettings(view::Window& window, const PanelWindowSettings& settings) {
    window.setLevel(settings.level);
    window.setCollectionBehavior(settings.collectionBehavior);
    window.setIgnoresMouseEvents(settings.ignoresMouseEvents);
    window.setCanBecomeMain(settings.canBecomeMain);
}

}  // namespace orrinvel
