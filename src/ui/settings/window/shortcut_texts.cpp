#include "ui/settings/window/shortcut_texts.h"

#include <algorithm>

#include "ui/panel/pictograms.h"

namespace kesta {

std::string shortcutTitle(const ShortcutTarget& target) { return std::string(target.title()); }

std::string keyText(const KeyShortcut& keys) { return keys.modifiers.symbols() + keys.key.label(); }

std::string spokenKeyText(const KeyShortcut& keys) {
    const std::string names = keys.modifiers.names();
    return names.empty() ? keys.key.label() : names + " " + keys.key.label();
}

std::string keyTextOrDash(const std::optional<KeyShortcut>& keys) { return keys ? keyText(*keys) : "\u2014"; }

std::string shortcutsSubtitle(std::size_t overrides) {
    if (overrides == 0) return "The recommended set";
    return std::to_string(overrides) + " changed from the recommended set";
}

bool isShortcutTaken(const KestaEngineReport& report, const ShortcutTarget& target) {
    const auto& taken = report.shortcutsTaken;
    return std::find(taken.begin(), taken.end(), target) != taken.end();
}

platform::Rect todoStripPlace(TodoStrip::Side side) {
    return {side == TodoStrip::Side::right ? 0.75 : 0.0, 0, 0.25, 1};
}

platform::Rect todoRestPlace(TodoStrip::Side side) {
    return {side == TodoStrip::Side::right ? 0.0 : 0.25, 0, 0.75, 1};
}

platform::Rect shortcutRowPlace(const ShortcutTarget& target, double aspect, TodoStrip::Side side) {
    if (auto action = target.action()) return ui::pictogramRect(*action, aspect);
    if (target.todoCommand()) return todoStripPlace(side);
    return {0, 0, 1, 1};
}

std::string shortcutDetail(const ShortcutDetailInputs& in) {
    if (!in.keys) return "None. Record one, or use the menu bar.";
    const std::string keys = keyText(*in.keys);
    if (in.taken)
        return "Another app is using " + keys + (in.isLayout ? "." : ", so it does that app\u2019s action.");
    if (!in.isLayout && in.usesDefault) return "Recommended: " + keys + ".";
    return "Yours: " + keys + ".";
}

void shortcutsChanged(SettingsContext c) {
    c.controller->refreshState();
    c.controller->engine().preferencesChanged(KestaPreferenceChange::shortcuts, c.preferences());
}

void restoreRecommendedShortcuts(SettingsContext c) {
    c.preferences().resetShortcuts();
    shortcutsChanged(c);
}

}  // namespace kesta
