#pragma once
// The scenario step that picks an item of the open pull-down or pop-up menu, as the
// user does: a click on its row. Main thread.

#include <functional>
#include <string>

#include "platform/sim/sim_desktop.h"

namespace kesta {

// "settings-menu ID": clicks the row of the open menu's item with that id. False, with
// `problem` set, when no menu is open or it has no such item.
bool playMenuItemStep(const std::string& id, platform::sim::SimDesktop& desktop,
                      const std::function<void(double)>& letTimePass, std::string& problem);

}  // namespace kesta
