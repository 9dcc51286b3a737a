#include "scenario/scenario_shortcuts.h"
#include "scenario/scenario_console.h"

#include "ui/settings/window/shortcut_texts.h"

namespace kesta {

bool isShortcutsStep(const std::string& name) {
    return name == "settings-shortcut" || name == "settings-restore-shortcuts";
}

bool playShortcutsStep(const std::vector<std::string>& w, SettingsContext c,
                       const std::function<void(double)>& letTimePass, std::string& problem) {
    if (w[0] == "settings-shortcut") {
        auto target = w.size() == 2 ? ShortcutTarget::fromId(w[1]) : std::nullopt;
        if (!target) {
            problem = "no shortcut target " + (w.size() == 2 ? w[1] : std::string());
            return false;
        }
        if (c.router->section() != KestaSettingsSection::shortcuts) c.router->setSection(KestaSettingsSection::shortcuts);
        c.router->setShortcut(*target);
    } else {
        if (c.preferences().shortcutOverrides().empty()) {
            problem = "no shortcut differs from the recommended set";
            return false;
        }
        restoreRecommendedShortcuts(c);
    }
    letTimePass(0.5);
    sayStepLine("settings: " + c.router->placeIdentifier());
    return true;
}

}  // namespace kesta
