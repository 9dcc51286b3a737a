#pragma once
// Which group of settings changed: what the engine is told to read again.

#include <ostream>
#include <string_view>

namespace kesta {

enum class KestaPreferenceChange {
    shortcuts,
    behaviour,
    snapAreas,
    ignoredApps,
    todo,
    anywhere,
    sizePicker,
    layouts,
    all,  // every group
};

// The case name.
std::string_view preferenceChangeName(KestaPreferenceChange change);
std::ostream& operator<<(std::ostream& os, KestaPreferenceChange change);

}  // namespace kesta
