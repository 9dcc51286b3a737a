#pragma once
// What the Shortcuts list, its pages and the recorder work out the same way from the
// preferences and the controller's state: a target's title and keys as text, whether
// another application holds its keys, the places its pictures show, and the one path
// by which a shortcut change reaches the preferences, the state and the engine.
// Plain functions over the values passed in. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "app_model/engine_report.h"
#include "geometry/key_shortcut.h"
#include "geometry/shortcut_target.h"
#include "geometry/todo_strip.h"
#include "platform/geometry.h"
#include "ui/settings/window/settings_context.h"

namespace kesta {

// "Left half", "Todo mode on or off", "Fit windows around Todo", "Layout", "Size picker".
std::string shortcutTitle(const ShortcutTarget& target);
// The modifier symbols then the key's label, no blank: "⌃⌥←".
std::string keyText(const KeyShortcut& keys);
// The modifier names, a blank, the key's label: "Control-Option ←".
std::string spokenKeyText(const KeyShortcut& keys);
// What a row says for its keys: the key text, or a long dash when there are none.
std::string keyTextOrDash(const std::optional<KeyShortcut>& keys);

// The Shortcuts list's subtitle for `overrides` changed targets (a cleared one counts).
std::string shortcutsSubtitle(std::size_t overrides);

// Whether the engine's last registration found the keys of `target` held elsewhere.
bool isShortcutTaken(const KestaEngineReport& report, const ShortcutTarget& target);

// The Todo strip and the rest of the screen, as unit rectangles from the top left.
platform::Rect todoStripPlace(TodoStrip::Side side);
platform::Rect todoRestPlace(TodoStrip::Side side);
// The place a row's pictogram shows: an action's own, the Todo strip for a Todo
// command, the whole screen for a layout or the size picker.
platform::Rect shortcutRowPlace(const ShortcutTarget& target, double aspect, TodoStrip::Side side);

// The sentence under a page's "Shortcut" heading.
struct ShortcutDetailInputs {
    bool isLayout = false;
    std::optional<KeyShortcut> keys;
    bool taken = false;
    bool usesDefault = true;
};
std::string shortcutDetail(const ShortcutDetailInputs& inputs);

// A change of shortcuts made: the state refreshed, then the engine told to register
// its hot keys again.
void shortcutsChanged(SettingsContext context);
// "Restore Recommended Shortcuts": every override dropped, then as above.
void restoreRecommendedShortcuts(SettingsContext context);

}  // namespace kesta
