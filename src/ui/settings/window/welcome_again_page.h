#pragma once
// The General page that shows the first-run welcome again. Its one button restarts the
// welcome at its first step and brings the welcome window forward. Main thread.

#include <functional>

#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

// The welcome as "Show Welcome" reaches it: the model's restart at its first step and
// its window's show. Start-up connects both to the welcome's model and window.
struct WelcomeAgainHooks {
    std::function<void()> startWelcome;
    std::function<void()> showWelcomeWindow;
};
WelcomeAgainHooks& welcomeAgainHooks();

// The restart, then the window. Unconnected, the shared welcome opens at its first step.
void showWelcomeAgain();

view::View WelcomeAgainPage(SettingsContext context);

}  // namespace kesta
