#pragma once
// The Layouts section's list: how many layouts are saved, the button that saves the
// windows of a screen, and one row per saved layout with the open one selected. Also
// the save button itself, which the empty Layouts page shows again, and the section's
// colour. Everything reads the shared router, preferences and controller; saving
// happens in the controller. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layouts/saved_layout.h"
#include "ui/settings/window/settings_context.h"
#include "view/render/color.h"
#include "view/view.h"

namespace kesta {

// The colour of the Layouts pages, the same in both appearances.
const view::Color& layoutsTint();

// How long "No windows on that screen to save" stays after a save found nothing.
inline constexpr double kNothingToSaveDuration = 3.0;
inline constexpr const char* kNothingToSaveText = "No windows on that screen to save";

// "Where your windows are, saved", "1 saved", "12 saved".
std::string layoutsSubtitle(std::size_t count);
// The router's layout when it names a stored one, else the first layout's id, else none.
std::optional<std::string> selectedLayoutID(const KestaPreferences& preferences,
                                            const std::optional<std::string>& routerLayout);

// Saves the windows of a screen (a menu of the displays when there are two or more)
// and opens the new layout's page; says so for a while when there was nothing to save.
// Each button keeps its own saving and nothing-to-save states.
view::View SaveLayoutButton(SettingsContext context, bool prominent);

struct LayoutColumnRowOptions {
    SavedLayout layout;
    std::optional<KeyShortcut> shortcut;
    bool selected = false;
    std::function<void()> choose;
};
view::View LayoutColumnRow(LayoutColumnRowOptions options);

view::View LayoutsColumn(SettingsContext context);

}  // namespace kesta
