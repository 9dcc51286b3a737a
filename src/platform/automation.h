#pragma once
// Whether this program may send Apple events to another application, asked without
// prompting the user. Linux has no such permission service: the answer is always that
// it can't be told. Any thread.

#include <optional>
#include <string>

namespace platform {

// True when allowed, false when refused, none when it can't be told.
inline std::optional<bool> determinePermissionToAutomate(const std::string& /*bundleIdentifier*/) {
    return std::nullopt;
}

}  // namespace platform
