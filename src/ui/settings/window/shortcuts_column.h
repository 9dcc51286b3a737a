#pragma once
// The Shortcuts section's list: every fixed target by group with the keys that
// trigger it now, a mark where another application holds them, and the button that
// brings back the recommended set. Rebuilt from the router, preferences and
// controller whenever one of them publishes; a row keeps only its hover. Main thread.

#include <functional>
#include <optional>

#include "geometry/key_shortcut.h"
#include "geometry/shortcut_target.h"
#include "geometry/todo_strip.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

struct ShortcutColumnRowOptions {
    ShortcutTarget target{WindowAction(WindowAction::leftHalf)};
    std::optional<KeyShortcut> shortcut;
    bool taken = false;
    double aspect = 1.6;  // the miniature screen's width over its height
    TodoStrip::Side side = TodoStrip::Side::right;
    bool selected = false;
    std::function<void()> choose;
};
// One target: its pictogram, title, taken mark and keys; a click runs `choose`.
// Named "shortcut-row:<target id>".
view::View ShortcutColumnRow(ShortcutColumnRowOptions options);

view::View ShortcutsColumn(SettingsContext context);

}  // namespace kesta
