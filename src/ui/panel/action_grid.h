#pragma once
// The panel's grid of window actions: every action as a small pictogram tile under
// its group's heading, the shortcut of each under its pictogram, and a caption
// naming the action under the pointer. A click sends the front window there
// through the engine and closes the panel. Main thread.

#include <functional>
#include <optional>

#include "app/kesta_controller.h"
#include "geometry/window_action.h"
#include "view/binding.h"
#include "view/view.h"

namespace ui {

inline constexpr double actionTileWithKeysHeight = 44;
inline constexpr double actionTileHeight = 30;
inline constexpr double disabledTileOpacity = 0.45;

// The width-to-height ratio of the state's first display, in 0.5…3; 1.6 without one.
double panelScreenAspect(const kesta::KestaState& state);

// The widest a tile's pictogram is drawn.
inline constexpr double actionPictogramWidth = 31;
// The width a pictogram of `aspect` is drawn at so that it fits its tile (above
// the glyph line when the tile shows keys), keeping its aspect: 31 for a landscape
// screen, narrower for a portrait one.
double actionPictogramFitWidth(double aspect, bool showsKeys);

// The caption while nothing is hovered.
inline constexpr const char* captionIdle = "Click one to move the front window";
inline constexpr const char* captionOff = "Nothing moves while it\u2019s off";

struct ActionTile {
    kesta::WindowAction action;
    std::optional<kesta::KeyShortcut> shortcut;
    double aspect = 1.6;
    bool showsKeys = false;
    view::Binding<std::optional<kesta::WindowAction>> hovered;
    std::function<void()> perform;
    // Whether the grid is enabled (lit only then).
    bool enabled = true;

    view::View body() const;
};

// The section: headings and tiles of the seven groups, a hairline and the caption.
// Disabled unless `movable`. `perform` gets a tile's action. The section keeps the
// tile under the pointer itself (none when made), so a hover change rebuilds only
// the section. `preferences` must outlive the view.
view::View PanelActionGrid(const kesta::KestaState& state, bool movable,
                           const kesta::KestaPreferences& preferences,
                           std::function<void(kesta::WindowAction)> perform);

// What a tile's click does: the engine performs the action while the controller's
// state is running, then `done` runs in every case.
void performPanelAction(kesta::KestaController& controller, kesta::WindowAction action,
                        const std::function<void()>& done);

}  // namespace ui
