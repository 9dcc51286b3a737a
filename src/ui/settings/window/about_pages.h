#pragma once
// The About section: its list of five topics and their pages (the app, updates,
// privacy, the open-source notices and the maker's other apps). Read-only but for
// the update controls. Main thread.

#include <string>
#include <vector>

#include "ui/settings/settings_topics.h"
#include "ui/settings/window/settings_context.h"
#include "view/view.h"

namespace kesta {

struct FamilyAppRecord {
    std::string name;
    std::string bundleID;
    std::string page;
    std::string detail;
};
const std::vector<FamilyAppRecord>& familyApps();

// The row texts of the About list.
std::string aboutTopicTitle(KestaAboutTopic topic);
std::string aboutTopicSubtitle(KestaAboutTopic topic, const KestaUpdater& updater);

// The Updates head's detail: the maker's host when no updater is configured, else
// whether and when it last checked.
std::string updatesHeadDetail(const KestaUpdater& updater, double now);

view::View AboutColumn(SettingsContext context);
view::View AboutInspector(SettingsContext context, KestaAboutTopic topic);

// Where the notices sheet opens: the settings window, when there is one.
void setAboutSheetParent(std::function<void()> showNotices);

}  // namespace kesta
