#pragma once
// Connects the first-run welcome at start-up: its model over the app's controller, the
// guide panel over System Settings and the relaunch; its window controller with the
// menu-bar panel, the settings' main menu and window; and the link through which the
// shell (the relaunch, the settings window) reaches the flow. Main thread.

#include "app/kesta_controller.h"

namespace kesta {

// Makes the process's welcome model over `controller` and connects it. Called once per
// start-up, before the launch opens the welcome; a later call replaces the model.
void connectWelcome(KestaController& controller);

}  // namespace kesta
