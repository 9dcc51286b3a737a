#pragma once
// The control that shows and records the keys of one shortcut target: key caps or
// "Record" at rest, an accent capsule while it records, and the Change, Clear and
// Default buttons beside it. Only the recorder named by the router's `recording`
// records; while it does, the engine's global hot keys are suspended. Main thread.

#include "geometry/shortcut_target.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

view::View ShortcutRecorder(ShortcutTarget target, SettingsContext c);

}  // namespace kesta
