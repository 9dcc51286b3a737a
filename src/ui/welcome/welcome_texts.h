#pragma once
// The texts of the welcome pages that depend on the user's keys, the system and
// what other apps hold: pure functions of their inputs, so the pages stay plain
// layout. Key texts are the modifier symbols (control, option, shift, command)
// followed by the key's label, e.g. "⌃⌥←"; lists are joined in `locale`.

#include <optional>
#include <string>
#include <vector>

#include "geometry/key_modifiers.h"
#include "geometry/key_shortcut.h"
#include "geometry/shortcut_target.h"
#include "geometry/window_action.h"

namespace kesta {

class KestaPreferences;

namespace WelcomeTexts {

// Said in place of a key text where an action has no shortcut.
inline constexpr const char* aShortcut = "a shortcut";

std::optional<std::string> keyText(const std::optional<KeyShortcut>& shortcut);

// The hello page's first feature row: what the left-half and maximise keys do.
std::string shortcutsDetail(const std::optional<KeyShortcut>& leftHalf, const std::optional<KeyShortcut>& maximize);
// The hello page's third feature row.
std::string moveFromAnywhereDetail(KeyModifiers modifiers);
// The Accessibility list's name in System Settings of this major version.
std::string accessibilityPane(int osMajorVersion);

// The two rows of shortcuts the shortcuts page shows.
const std::vector<std::vector<ShortcutTarget>>& recommendedGroups();
// The recommended targets another app holds, in the rows' order.
std::vector<ShortcutTarget> shortcutConflicts(const std::vector<ShortcutTarget>& taken);
// The conflicting targets' key texts as an "and" list; targets without keys add none.
std::string conflictKeysText(const std::vector<ShortcutTarget>& conflicts, const KestaPreferences& preferences,
                             const std::string& locale);
// The warning under the shortcuts; none without conflicts.
std::optional<std::string> conflictLine(const std::vector<ShortcutTarget>& conflicts,
                                        const KestaPreferences& preferences, const std::string& locale);
// A shortcut tile's title and its spoken label.
std::string tileTitle(const ShortcutTarget& target);
std::string tileAccessibilityLabel(const ShortcutTarget& target, const std::optional<KeyShortcut>& shortcut);

// The try page: the keys of the right half, maximise and centre as an "or" list,
// "another" when none has one; then the page's text for its phase.
std::string tryOthersText(const KestaPreferences& preferences, const std::string& locale);
struct TryInputs {
    std::optional<KeyShortcut> leftHalf;
    bool leftHalfTaken = false;
    // The title of the last move's result; none while waiting.
    std::optional<std::string> movedTitle;
    std::string others;
};
std::string tryText(const TryInputs& inputs);

}  // namespace WelcomeTexts
}  // namespace kesta
