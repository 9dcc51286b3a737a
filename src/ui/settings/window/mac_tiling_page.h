#pragma once
// The General page of the platform's own edge tiling: whether it is on, held off while
// snap areas are on, or off; the switch that hands it to this app; and the three options
// with their current values, or the values to give back while they are held. It keeps
// nothing: it reads the controller's state, the preferences and the handover's store and
// record. Main thread.

#include <optional>
#include <string>

#include "app/kesta_controller.h"
#include "app/mac_tiling.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// "Off while snap areas are on", "On: it tiles windows too" or "Off".
std::string macTilingSubtitle(const KestaState& state);
// The value text of an option's row: while held, what will come back ("Off for now.
// Yours: on"), else what the store holds ("On" when unset).
std::string macTilingOptionText(MacTilingKey key, bool held, MacTilingStore& store,
                                const std::optional<MacTilingRecord>& saved);
// The switch: the preference, then the handover held or given back, then the state.
void setMacTilingHandover(SettingsContext context, bool on);

view::View MacTilingPage(SettingsContext context);

}  // namespace kesta
