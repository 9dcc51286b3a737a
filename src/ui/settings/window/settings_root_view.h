#pragma once
// The content of the settings window: the sidebar and, beside it, the list of the
// selected section or the opened page of its item, chosen by the router alone. The
// shown list or page carries the router's place identifier as its identity, so each
// new place is built afresh. Main thread.

#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

view::View KestaSettingsView(SettingsContext context);

// The list or page the detail column shows for the router's place.
view::View settingsDetail(SettingsContext context);

}  // namespace kesta
