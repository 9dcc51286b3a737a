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

// The fields of one accessory power-source description that the readers share.
struct AccessorySource {
    std::string name;  // as given
    int percent = 0;   // current of the maximum (at least 1, 100 when missing), 0…100
    bool isCharging = false;
    std::optional<std::string> partIdentifier;  // lower-cased
    std::optional<std::string> category;
    std::optional<std::string> transport;
    std::optional<std::int64_t> vendorID;
    std::optional<std::int64_t> productID;
};

// None unless the description is an "Accessory Source" that is not said to be absent,
// with a text name and an integer current capacity.
inline std::optional<AccessorySource> accessorySource(const platform::InfoValue& description) {
    const auto* d = description.dictionaryValue();
    if (!d) return std::nullopt;
    auto at = [&](std::string_view key) { return platform::infoLookup(*d, key); };
    const std::string* type = text(at("Type"));
    if (!type || *type != "Accessory Source") return std::nullopt;
    if (boolean(at("Is Present")) == false) return std::nullopt;
    const std::string* name = text(at("Name"));
    if (!name) return std::nullopt;
    auto current = exactInteger(at("Current Capacity"));
    if (!current) return std::nullopt;
    std::int64_t maximum = 100;
    if (auto m = exactInteger(at("Max Capacity"))) maximum = std::max<std::int64_t>(*m, 1);
    AccessorySource s;
    s.name = *name;
    __extension__ typedef __int128 Wide;
    Wide percent = Wide(*current) * 100 / Wide(maximum);
    s.percent = static_cast<int>(std::clamp<Wide>(percent, 0, 100));
    s.isCharging = boolean(at("Is Charging")).value_or(false);
    if (const std::string* part = text(at("Part Identifier"))) s.partIdentifier = lower(*part);
    if (const std::string* category = text(at("Accessory Category"))) s.category = *category;
    if (const std::string* transport = text(at("Transport Type"))) s.transport = *transport;
    s.vendorID = exactInteger(at("Vendor ID"));
    s.productID = exactInteger(at("Product ID"));
    return s;
}

}  // namespace orrinvel::infofield
