#include "ui/welcome/welcome_texts.h"

#include <algorithm>

#include "app_model/kesta_preferences.h"
#include "platform/text.h"

namespace kesta::WelcomeTexts {

std::optional<std::string> keyText(const std::optional<KeyShortcut>& shortcut) {
    if (!shortcut) return std::nullopt;
    return shortcut->description();
}

std::string shortcutsDetail(const std::optional<KeyShortcut>& leftHalf, const std::optional<KeyShortcut>& maximize) {
    // Without a key of its own an action is not given the built-in one: that key does
    // nothing, or belongs to another target.
    return keyText(leftHalf).value_or(aShortcut) + " for the left half, " + keyText(maximize).value_or(aShortcut) +
           " for the whole screen";
}

std::string moveFromAnywhereDetail(KeyModifiers modifiers) {
    return "Hold " + modifiers.symbols() + " and drag inside a window";
}

std::string accessibilityPane(int osMajorVersion) {
    return osMajorVersion >= 27 ? "Device Control and Data Access" : "Accessibility";
}

const std::vector<std::vector<ShortcutTarget>>& recommendedGroups() {
    static const std::vector<std::vector<ShortcutTarget>> groups{
        {ShortcutTarget(WindowAction(WindowAction::leftHalf)), ShortcutTarget(WindowAction(WindowAction::rightHalf)),
         ShortcutTarget(WindowAction(WindowAction::topHalf))},
        {ShortcutTarget(WindowAction(WindowAction::bottomHalf)), ShortcutTarget(WindowAction(WindowAction::maximize)),
         ShortcutTarget::sizePicker()},
    };
    return groups;
}

std::vector<ShortcutTarget> shortcutConflicts(const std::vector<ShortcutTarget>& taken) {
    std::vector<ShortcutTarget> conflicts;
    for (const auto& row : recommendedGroups())
        for (const auto& target : row)
            if (std::find(taken.begin(), taken.end(), target) != taken.end()) conflicts.push_back(target);
    return conflicts;
}

std::string conflictKeysText(const std::vector<ShortcutTarget>& conflicts, const KestaPreferences& preferences,
                             const std::string& locale) {
    std::vector<std::string> keys;
    for (const auto& target : conflicts)
        if (auto text = keyText(preferences.effectiveShortcut(target))) keys.push_back(*text);
    return platform::text::formattedList(keys, platform::text::ListConjunction::conjunction, locale);
}

std::optional<std::string> conflictLine(const std::vector<ShortcutTarget>& conflicts,
                                        const KestaPreferences& preferences, const std::string& locale) {
    if (conflicts.empty()) return std::nullopt;
    return "Another app is using " + conflictKeysText(conflicts, preferences, locale) + ". Change " +
           (conflicts.size() == 1 ? "it" : "them") + " in Settings › Shortcuts.";
}

std::string tileTitle(const ShortcutTarget& target) {
    switch (target.kind()) {
        case ShortcutTarget::Kind::action: return std::string(target.action()->title());
        case ShortcutTarget::Kind::todo:
            return *target.todoCommand() == TodoCommand::toggleTodo ? "Todo mode on or off" : "Fit windows around Todo";
        case ShortcutTarget::Kind::layout: return "Layout";
        case ShortcutTarget::Kind::sizePicker: return "Size picker";
    }
    return {};
}

std::string tileAccessibilityLabel(const ShortcutTarget& target, const std::optional<KeyShortcut>& shortcut) {
    std::string keys = shortcut ? shortcut->modifiers.names() + " " + shortcut->key.label() : "no shortcut";
    return tileTitle(target) + ", " + keys;
}

std::string tryOthersText(const KestaPreferences& preferences, const std::string& locale) {
    std::vector<std::string> keys;
    for (WindowAction action : {WindowAction::rightHalf, WindowAction::maximize, WindowAction::center})
        if (auto text = keyText(preferences.actionShortcut(action))) keys.push_back(*text);
    if (keys.empty()) return "another";
    return platform::text::formattedList(keys, platform::text::ListConjunction::disjunction, locale);
}

std::string tryText(const TryInputs& in) {
    if (in.movedTitle) return *in.movedTitle + ". Try " + in.others + " too, or press Done.";
    std::string key = keyText(in.leftHalf).value_or(aShortcut);
    if (in.leftHalfTaken)
        return "Another app is using " + key + " for now. Quit it, or try any action from the menu bar icon.";
    return "Press " + key + " now, and this window glides to the left half.";
}

}  // namespace kesta::WelcomeTexts
