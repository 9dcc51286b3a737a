#pragma once
// Start-up's one place that makes the working window engine with every part it owns: the
// drag snapper, move from anywhere, the size picker, the Todo keeper and the saved-layouts
// keeper. Main thread.

#include <memory>

#include "app_model/kesta_preferences.h"
#include "engine/snap_engine.h"

namespace kesta {

std::shared_ptr<KestaSnapEngine> makeSnapEngine(
    KestaPreferences& preferences = KestaPreferences::shared());

}  // namespace kesta
