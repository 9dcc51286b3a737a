#pragma once
// Typed reads of the system's property dictionaries (power sources, registry services):
// a value of another type counts as missing.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/info_value.h"
#include "platform/text.h"

namespace orrinvel::infofield {

inline std::string lower(std::string_view text) {
    return platform::text::lowercased(text, "en");
}

// An integer value; a real is not one.
inline std::optional<std::int64_t> exactInteger(const platform::InfoValue* v) {
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(&v->value)) return *i;
    return std::nullopt;
}

inline const std::string* text(const platform::InfoValue* v) {
    return v ? v->stringValue() : nullptr;
}

inline std::optional<bool> boolean(const platform::InfoValue* v) {
    return v ? v->boolValue() : std::nullopt;
}

inline int clampPercent(std::int64_t p) {
    return static_cast<int>(std::clamp<std::int64_t>(p, 0, 100));
}

}  // namespace orrinvel::infofield
