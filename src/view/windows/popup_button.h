#pragma once
// A pop-up button: a control whose click opens a menu hanging from its own bottom-left
// corner (not from the pointer), the way a choice among fixed options is shown. The
// label is the caller's; the control adds the platform's up-and-down chevrons only
// when asked. The menu is made at the click, so it shows the caller's current
// choice. Main thread.

#include <functional>
#include <string>

#include "view/windows/menu.h"
#include "view/view.h"

namespace view {

struct PopUpButtonOptions {
    // The platform's indicator after the label; off when the label draws its own.
    bool showsIndicator = true;
    // Told when the pointer comes and goes.
    std::function<void(bool)> onHover;
    // Read out as the control's value (the current choice); empty: none.
    std::string accessibilityValue;
    // The gap between the control and the menu under it.
    double menuOffset = 4;
    // Where a click counts: the whole control unless the label is shaped.
    Shape hitShape = Shape::rectangle();
};

View PopUpButton(View label, std::function<Menu()> makeMenu, PopUpButtonOptions options = {});

}  // namespace view
