#pragma once
// The menu-bar panel's views: the root (transparent margins, the opening scale
// and the size report) and the glass card with the header and its switch, the
// Accessibility prompt, the front-app row, the action grid, the layouts section
// and the footer commands. They keep no settings: they read the controller's
// state and the preferences and act through them and the closures the menu-bar
// controller gives. Main thread.

#include <functional>
#include <optional>
#include <string>

#include "app/kesta_controller.h"
#include "view/view.h"

namespace ui {

// The transparent room around the card, which the placement and the icon's
// pointer tests rely on.
inline constexpr double panelMarginTop = 24;
inline constexpr double panelMarginSide = 48;
inline constexpr double panelMarginBottom = 84;
inline constexpr double panelContentWidth = 364;
inline constexpr double panelClosedScale = 0.94;

struct PanelActions {
    std::function<void()> openSettings;
    std::function<void()> hideIcon;
    std::function<void()> quit;
    std::function<void()> done;
    // The Accessibility module's "Open…" (closes the panel, then opens the pane).
    std::function<void()> openAccessibility;
};

// The root: the card scaled from 94 % at first to full size from its top edge,
// padded by the margins, at its ideal size; `resized` runs on the next turn of the
// main queue after each change of its size. `maxCardHeight` limits the card (the
// room on screen under the status item); the card is then at most that tall.
view::View MenuBarPanelView(PanelActions actions, std::function<void()> resized, kesta::KestaController& controller,
                            kesta::KestaPreferences& preferences, std::optional<double> maxCardHeight = std::nullopt);

// The card itself. Limited to `maxCardHeight`, the status header, the Accessibility
// module, the front app row, the layouts and the footer keep their heights and the
// action grid between them scrolls, so the footer's commands ("Quit Orrinvel Kesta")
// and the saved layouts always show.
view::View MenuBarPanelContent(PanelActions actions, kesta::KestaController& controller,
                               kesta::KestaPreferences& preferences,
                               std::optional<double> maxCardHeight = std::nullopt);

// The size picker's shortcut as symbols and key label, empty when it has none.
std::string sizePickerShortcutText(const kesta::KestaPreferences& preferences);

// A footer command: title, shortcut text and a lit accent background under the pointer.
struct PanelRow {
    std::string title;
    std::string shortcut;
    std::function<void()> action;
    view::View body() const;
};

}  // namespace ui
