#pragma once
// A pull-down menu shown as a button of the caller's style, without the menu indicator.
// The menu is made when the button is pressed, so its items are a snapshot of that
// moment (running applications, the current choice). Its items may be named by id, so
// tests and the demo choose them as the user would. Main thread.

#include <functional>
#include <string_view>

#include "view/controls.h"
#include "view/windows/menu.h"
#include "view/view.h"

namespace view {

// A press opens `makeMenu()` under the pointer; a disabled button opens nothing.
View PullDownButton(View label, std::function<Menu()> makeMenu, ButtonStyle style = {});

// Closes the open menu and runs its enabled item with that id; false, with the menu
// left open, when no menu is open or none of its enabled items has that id.
bool chooseOpenMenuItem(std::string_view id);

}  // namespace view
