#include "ui/settings/window/running_app_choices.h"

#include <algorithm>
#include <set>

#include "platform/locale.h"
#include "platform/text.h"
#include "platform/workspace.h"

namespace kesta {

std::vector<RunningAppChoice> runningAppChoices(const std::vector<std::string>* leaveOut) {
    const std::optional<std::string> own =
        platform::Workspace::currentApplication().bundleIdentifier;
    std::vector<RunningAppChoice> choices;
    std::set<std::string, std::less<>> taken;
    for (const auto& app : platform::Workspace::runningApplications()) {
        if (app.activationPolicy != platform::ActivationPolicy::regular) continue;
        if (!app.bundleIdentifier || app.bundleIdentifier->empty() || app.bundleIdentifier == own)
            continue;
        const std::string& id = *app.bundleIdentifier;
        if (leaveOut && std::find(leaveOut->begin(), leaveOut->end(), id) != leaveOut->end())
            continue;
        if (!taken.insert(id).second) continue;
        choices.push_back({id, app.localizedName.value_or(id)});
    }
    // In the user's locale; stable, so equal names keep their running order.
    const std::string locale = platform::currentLocaleIdentifier();
    std::stable_sort(
        choices.begin(), choices.end(), [&](const RunningAppChoice& a, const RunningAppChoice& b) {
            return platform::text::localizedStandardCompare(a.name, b.name, locale) < 0;
        });
    return choices;
}

std::ostream& operator<<(std::ostream& os, const RunningAppChoice& choice) {
    return os << choice.name << " (" << choice.bundleID << ")";
}

}  // namespace kesta
