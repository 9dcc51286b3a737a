#pragma once
// What a borderless, non-activating, transparent panel window of the kit must be: the view
// layer's window applies these when it makes the panel. The defaults are those every such
// panel shares; each kind of panel sets the rest.

#include <cstdint>

#include "platform/geometry.h"
#include "view/windows/window.h"

namespace orrinvel {

struct PanelWindowSettings {
    platform::Rect contentRect;
    std::uint32_t styleMask = 128;  // non-activating panel, no title bar or border
    int backing = 2;                // buffered
    bool deferred = false;
    bool opaque = false;
    bool clearBackground = true;
    bool hasShadow = false;
    bool movable = true;
    bool hidesOnDeactivate = false;
    bool releasedWhenClosed = false;
    bool showsToolTipsWhenInactive = false;
    std::int32_t level = 0;
    // Bits: 1 all spaces, 16 stationary, 64 no window cycling, 256 full-screen auxiliary.
    std::uint32_t collectionBehavior = 0;
    int animationBehavior = 0;  // 0 the default, 2 none
    bool ignoresMouseEvents = false;
    bool acceptsMouseMovedEvents = false;
    bool canBecomeVisibleWithoutLogin = false;
    bool canBecomeMain = false;
    friend bool operator==(const PanelWindowSettings&, const PanelWindowSettings&) = default;
};

// What the view layer's window takes of the settings: a borderless panel (it draws no
// background and no shadow) at the level, with the collection behaviour, the mouse
// setting and whether it may become main. The rest has no counterpart on this desktop
// and stays in the record.
view::Window::Options panelWindowOptions(const PanelWindowSettings& settings);
void applyPanelWindowSettings(view::Window& window, const PanelWindowSettings& settings);

}  // namespace orrinvel
