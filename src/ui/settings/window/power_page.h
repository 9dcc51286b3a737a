#pragma once
// The on/off page of the whole app: the shortcuts-and-snap-areas switch with what a
// snap does in a small screen picture, and the way to quit. Main thread.

#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// The switch's action: the preference, then the tiling handover, then the state
// (which also tells the engine its pause).
void setKestaEnabled(SettingsContext context, bool on);

view::View KestaPowerPage(SettingsContext context);

}  // namespace kesta
