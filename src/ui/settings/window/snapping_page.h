#pragma once
// The page about drag snapping as a whole: the switch for snap areas, a sample scene,
// the key that skips snapping while held, and a word on macOS's own edge tiling. It
// reads only the first display's shape, whether snap areas are on and the skip key.
// Main thread.

#include <string>

#include "app_model/snap_skip_key.h"
#include "ui/panel/pictograms.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// "⌘ Command", …, "None"; a segment shows the label's first character, or "None".
std::string snapSkipKeyLabel(SnapSkipKey key);
std::string snapSkipKeySegmentTitle(SnapSkipKey key);
// The detail of the Skip snapping module.
std::string skipSnappingDetail(SnapSkipKey key);
// The sample scene: the left two-thirds dragged to the bottom edge.
ui::ScreenSceneOptions snappingSceneOptions(double aspect);

// The snap-areas switch (here and in the list): the preference, the state, the engine
// told of the snap areas, then the macOS tiling handover recomputed.
void setSnapAreasOn(SettingsContext context, bool on);
// A skip-key segment: the preference, the state, the engine; the handover stays.
void chooseSkipKey(SettingsContext context, SnapSkipKey key);

view::View SnappingPage(SettingsContext context);

}  // namespace kesta
