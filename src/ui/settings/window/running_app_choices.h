#pragma once
// The running applications the app menus offer (the Todo app's and the Apps section's
// add menu): regular applications with a bundle identifier, this program left out, one
// entry per identifier (the first running instance), by name in the file manager's
// order. A snapshot of the workspace at the call. Main thread.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kesta {

struct RunningAppChoice {
    std::string bundleID;
    std::string name;  // the localized name, or the bundle id without one
    friend bool operator==(const RunningAppChoice&, const RunningAppChoice&) = default;
};

// `leaveOut`: identifiers not to offer (the ignored apps); none: offer every one.
std::vector<RunningAppChoice> runningAppChoices(const std::vector<std::string>* leaveOut = nullptr);

std::ostream& operator<<(std::ostream& os, const RunningAppChoice& choice);

}  // namespace kesta
