#pragma once
// The welcome's shortcuts page: the six shortcuts that matter most at the start,
// one tile each with a pictogram of where it sends a window and its keys, and a
// warning when another app holds some of them. It changes no setting.

#include <optional>

#include "geometry/key_shortcut.h"
#include "geometry/shortcut_target.h"
#include "ui/welcome/kesta_welcome.h"
#include "view/view.h"

namespace kesta {

// One tile; `shortcut` none: the target has no keys. Read out as one element.
view::View ShortcutTile(const ShortcutTarget& target, const std::optional<KeyShortcut>& shortcut, double aspect);

view::View ShortcutsStep(KestaWelcome& welcome);

}  // namespace kesta
