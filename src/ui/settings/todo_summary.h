#pragma once
// The one-line status of Todo mode, under the Todo page's title and in the General list.

#include <functional>
#include <string>
#include <string_view>

namespace kesta {

class KestaPreferences;

// The display name of an app, by its bundle id.
using AppNameLookup = std::function<std::string(std::string_view bundleID)>;

// "Not set up" without a Todo app, "Off" while Todo is off, else the app's name, " on the "
// and the side ("left" or "right").
std::string todoSummary(const KestaPreferences& preferences, const AppNameLookup& appName);

}  // namespace kesta
