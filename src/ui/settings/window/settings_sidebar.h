#pragma once
// The settings window's sidebar: a search field bound to the router, the app's name
// with its version and status, and one row per section that the search keeps.
// It keeps no navigation state of its own. Main thread.

#include <string>
#include <string_view>
#include <vector>

#include "ui/settings/settings_topics.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

inline constexpr double kSidebarWidth = 216;

// Searched besides a section's title.
const std::vector<std::string>& sectionKeywords(KestaSettingsSection section);
// The sections whose title or a keyword contains the trimmed search text, ignoring
// case in the user's locale; all seven for a blank text.
std::vector<KestaSettingsSection> visibleSections(std::string_view search);

struct SidebarStatus {
    std::string text;
    bool green = false;
    friend bool operator==(const SidebarStatus&, const SidebarStatus&) = default;
};
SidebarStatus sidebarStatus(const KestaState& state);
// "Version " and the first word of the short version.
std::string sidebarVersionText(const std::string& shortVersion);
// What the status line reads aloud: "Version ", the whole version, ", " and the status.
std::string sidebarStatusLabel(const std::string& shortVersion, const SidebarStatus& status);

view::View SettingsSidebar(SettingsContext context);

}  // namespace kesta
