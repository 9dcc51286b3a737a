#pragma once
// The menu-bar panel's views for kesta-render.

#include "view/view.h"

namespace gallery {

view::View panelBlocksSheet();
view::View pictogramSheet();
view::View sceneSheet();
view::View marksSheet();
view::View noticesSheet();
view::View noNoticesSheet();
view::View panelStatesSheet();
view::View panelMoreStatesSheet();
// The card limited to the room on a short screen, its middle in a scroll view.
view::View panelLimitedSheet();
view::View settingsControlsSheet();

}  // namespace gallery
