#pragma once
// The General page of move and resize from anywhere: the switch, the keys to hold and
// whether the gesture listens. It keeps nothing: it reads the controller's state and
// the preferences, and acts through the preferences, the controller and the engine.
// Main thread.

#include <string>

#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// "Hold ⌃⌥ and drag" while on, else "Off".
std::string anywhereSubtitle(const AnywhereSettings& settings);
// Whether the "Not listening yet" row shows: on, usable and the engine not listening.
bool anywhereNotListening(const AnywhereSettings& settings, const KestaState& state);
// The preference (ignored when unchanged), the state, then the engine told.
void setAnywhere(SettingsContext context, bool on, KeyModifiers modifiers);

view::View AnywherePage(SettingsContext context);

}  // namespace kesta
