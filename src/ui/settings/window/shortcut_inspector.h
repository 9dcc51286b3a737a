#pragma once
// The opened page of the Shortcuts section for one target: a miniature of what the
// target does, the recorder with a sentence about the current keys, a part by kind of
// target (the repeat hint of an action, the Todo set-up, the layout, the size picker's
// grid) and a note. Keeps no state; rebuilt whenever the preferences, the controller
// or the router publish. Main thread.

#include "geometry/shortcut_target.h"
#include "gestures/picker_grid.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

view::View ShortcutInspector(SettingsContext context, ShortcutTarget target);

// The grid choice: stored, the state refreshed, the engine told of the size picker.
void chooseSizePickerGrid(SettingsContext context, PickerGrid grid);
// "Set Up…": General's list left for its Todo mode page.
void openTodoSetUp(KestaSettingsRouter& router);
// "Show Layout": the Layouts list with that layout chosen and no page open.
void showLayoutInList(KestaSettingsRouter& router, std::string layoutID);

}  // namespace kesta
