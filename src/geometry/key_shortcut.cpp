#include "geometry/key_shortcut.h"

#include <cstdint>
#include <limits>

#include "geometry/hashing.h"

namespace kesta {

std::string KeyShortcut::description() const {
    return modifiers.symbols() + key.label();
}

std::vector<std::string> KeyShortcut::keyCaps() const {
    std::vector<std::string> caps = modifiers.symbolList();
    caps.push_back(key.label());
    return caps;
}

bool KeyShortcut::isAllowed() const {
    return !modifiers.subtracting(KeyModifiers::shift).isEmpty() || key.isFunctionKey();
}

nlohmann::ordered_json KeyShortcut::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["key"] = key.rawValue;
    j["modifiers"] = modifiers.rawValue();
    return j;
}

std::optional<KeyShortcut> KeyShortcut::fromJson(const nlohmann::ordered_json& j) {
    if (!j.is_object()) return std::nullopt;
    auto key = j.find("key");
    auto modifiers = j.find("modifiers");
    if (key == j.end() || modifiers == j.end()) return std::nullopt;

    // nlohmann keeps non-negative integers as unsigned and negative ones as signed.
    if (!key->is_number_unsigned()) return std::nullopt;
    const auto code = key->get<std::uint64_t>();
    if (code > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

    std::int64_t raw = 0;
    if (modifiers->is_number_unsigned()) {
        const auto value = modifiers->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        raw = static_cast<std::int64_t>(value);
    } else if (modifiers->is_number_integer()) {
        raw = modifiers->get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    return KeyShortcut{KeyCode{static_cast<std::uint32_t>(code)}, KeyModifiers(raw)};
}

std::ostream& operator<<(std::ostream& os, const KeyShortcut& s) {
    return os << s.description();
}

}  // namespace kesta

std::size_t std::hash<kesta::KeyShortcut>::operator()(const kesta::KeyShortcut& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.key.rawValue);
    kesta::hashField(seed, s.modifiers.rawValue());
    return seed;
}
