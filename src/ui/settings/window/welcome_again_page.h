#pragma once
// The General page that shows the first-run welcome again. Its one button restarts the
// welcome at its first step and brings the welcome window forward. Main thread.

#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// The restart at the first step, then the window, through the welcome's link (start-up
// connects it; unconnected, nothing happens).
void showWelcomeAgain();

view::View WelcomeAgainPage(SettingsContext context);

}  // namespace kesta
