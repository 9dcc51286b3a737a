#pragma once
// A keyboard shortcut: a key code with its modifier keys. Stored as the JSON object
// {"key": key code, "modifiers": modifier raw value}.

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/key_code.h"
#include "geometry/key_modifiers.h"

namespace kesta {

struct KeyShortcut {
    KeyCode key;
    KeyModifiers modifiers;

    // The modifier symbols followed by the key's label: ⌃⌥←, ⌃⌥Space, ⌃⌥#10.
    std::string description() const;
    // One cap per modifier symbol, then the key's label.
    std::vector<std::string> keyCaps() const;
    // Some modifier other than shift, or a function key. Only allowed shortcuts become
    // global hot keys.
    bool isAllowed() const;

    nlohmann::ordered_json toJson() const;
    // Both members must be present as whole numbers, the key within 32 unsigned bits;
    // anything else is none.
    static std::optional<KeyShortcut> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const KeyShortcut&, const KeyShortcut&) = default;
};

std::ostream& operator<<(std::ostream& os, const KeyShortcut& s);

}  // namespace kesta

template <>
struct std::hash<kesta::KeyShortcut> {
    std::size_t operator()(const kesta::KeyShortcut& s) const;
};
