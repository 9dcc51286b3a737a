#include "app_model/snap_skip_key.h"

namespace kesta {

namespace {
constexpr std::array<std::string_view, 5> kRawValues = {"none", "command", "option", "control",
                                                        "shift"};
}  // namespace

const std::array<SnapSkipKey, 5>& SnapSkipKey::allCases() {
    static constexpr std::array<SnapSkipKey, 5> cases = {none, command, option, control, shift};
    return cases;
}

std::optional<SnapSkipKey> SnapSkipKey::parse(std::string_view raw) {
    for (SnapSkipKey key : allCases()) {
        if (key.rawValue() == raw) return key;
    }
    return std::nullopt;
}

std::string_view SnapSkipKey::rawValue() const {
    return kRawValues[value_];
}

std::ostream& operator<<(std::ostream& os, SnapSkipKey key) {
    return os << key.rawValue();
}

}  // namespace kesta
