#pragma once
// The modifier keys of a shortcut: control 1, option 2, shift 4, command 8. Other bits of a
// stored raw value pass through unchanged; only these four have names and symbols.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/option_set.h"

namespace kesta {

struct KeyModifiers : OptionSet<KeyModifiers, std::int64_t> {
    using OptionSet::OptionSet;

    static const KeyModifiers control;
    static const KeyModifiers option;
    static const KeyModifiers shift;
    static const KeyModifiers command;

    // ⌃⌥⇧⌘ of the members present, in that fixed order, with no separator.
    std::string symbols() const;
    // The same symbols, one text each.
    std::vector<std::string> symbolList() const;
    // "Control", "Option", "Shift", "Command" of the members present, joined with "-".
    std::string names() const;
};

inline constexpr KeyModifiers KeyModifiers::control{1};
inline constexpr KeyModifiers KeyModifiers::option{2};
inline constexpr KeyModifiers KeyModifiers::shift{4};
inline constexpr KeyModifiers KeyModifiers::command{8};

std::ostream& operator<<(std::ostream& os, KeyModifiers m);

}  // namespace kesta

template <>
struct std::hash<kesta::KeyModifiers> {
    std::size_t operator()(kesta::KeyModifiers m) const {
        return std::hash<std::int64_t>{}(m.rawValue());
    }
};
