#include "app_model/engine_report.h"
#include "app_model/kesta_pause.h"
#include "app_model/preference_change.h"

namespace kesta {

const std::array<KestaPause, 3>& KestaPause::allCases() {
    static constexpr std::array<KestaPause, 3> cases = {off, noAccessibility, locked};
    return cases;
}

std::optional<KestaPause> KestaPause::parse(std::string_view raw) {
    for (KestaPause pause : allCases()) {
        if (pause.rawValue() == raw) return pause;
    }
    return std::nullopt;
}

std::string_view KestaPause::rawValue() const {
    switch (value_) {
        case off:
            return "off";
        case noAccessibility:
            return "noAccessibility";
        case locked:
            return "locked";
    }
    return "off";
}

std::ostream& operator<<(std::ostream& os, KestaPause pause) {
    return os << pause.rawValue();
}

std::string_view preferenceChangeName(KestaPreferenceChange change) {
    switch (change) {
        case KestaPreferenceChange::shortcuts:
            return "shortcuts";
        case KestaPreferenceChange::behaviour:
            return "behaviour";
        case KestaPreferenceChange::snapAreas:
            return "snapAreas";
        case KestaPreferenceChange::ignoredApps:
            return "ignoredApps";
        case KestaPreferenceChange::todo:
            return "todo";
        case KestaPreferenceChange::anywhere:
            return "anywhere";
        case KestaPreferenceChange::sizePicker:
            return "sizePicker";
        case KestaPreferenceChange::layouts:
            return "layouts";
        case KestaPreferenceChange::all:
            return "all";
    }
    return "all";
}

std::ostream& operator<<(std::ostream& os, KestaPreferenceChange change) {
    return os << preferenceChangeName(change);
}

namespace {
template <class T>
void printOptional(std::ostream& os, const std::optional<T>& value) {
    if (value) {
        os << *value;
    } else {
        os << "none";
    }
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const KestaEngineReport& r) {
    os << "{registered " << std::boolalpha << r.shortcutsRegistered << ", taken [";
    for (std::size_t i = 0; i < r.shortcutsTaken.size(); ++i) {
        os << (i ? ", " : "") << r.shortcutsTaken[i];
    }
    os << "], snap areas " << r.snapAreasWatching << ", anywhere " << r.anywhereListening
       << ", todo screen ";
    printOptional(os, r.todoScreen);
    os << ", tessel {";
    bool first = true;
    for (const auto& [screen, strip] : r.tesselStrips) {
        os << (first ? "" : ", ") << screen << ": " << strip;
        first = false;
    }
    os << "}, last action ";
    printOptional(os, r.lastAction);
    os << " in ";
    printOptional(os, r.lastActionApp);
    return os << "}";
}

}  // namespace kesta
