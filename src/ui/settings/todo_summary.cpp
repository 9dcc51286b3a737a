#include "ui/settings/todo_summary.h"

#include <algorithm>
#include <cctype>

#include "app_model/kesta_preferences.h"

namespace kesta {

std::string todoSummary(const KestaPreferences& preferences, const AppNameLookup& appName) {
    const auto& app = preferences.todoApp();
    if (!app) return "Not set up";
    if (!preferences.todoOn()) return "Off";
    std::string side(preferences.todoStrip().side.title());
    std::transform(side.begin(), side.end(), side.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string name = appName ? appName(*app) : *app;
    return name + " on the " + side;
}

}  // namespace kesta
