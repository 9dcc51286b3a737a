#pragma once
// Menus as values: items with titles, key equivalents, check marks, sections
// (headers and dividers) and submenus. The application's main menu, pull-down,
// pop-up and context menus are all made of these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

struct KeyPress;

struct MenuItem {
    enum class Kind { action, divider, header };
    Kind kind = Kind::action;
    std::string title;
    // A key equivalent: the characters (lower case) with the modifier flags.
    std::string keyEquivalent;
    std::uint64_t keyModifiers = 0;
    bool checked = false;
    bool enabled = true;
    std::function<void()> action;
    std::vector<MenuItem> submenu;
    // Names the item for tests and the demo (a bundle id, a layout id); empty: none.
    std::string id;

    static MenuItem divider() { return {.kind = Kind::divider}; }
    static MenuItem header(std::string title) { return {.kind = Kind::header, .title = std::move(title)}; }
    static MenuItem button(std::string title, std::string id, std::function<void()> action) {
        return {.title = std::move(title), .action = std::move(action), .id = std::move(id)};
    }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    // As the main menu: whether it takes key equivalents now (none: always).
    std::function<bool()> keyEquivalentGate;

    // The enabled item whose key equivalent matches, searched through submenus.
    const MenuItem* itemForKey(const KeyPress& key) const;
    // Runs the item with this title path ("Edit", "Undo"); false if there is none
    // or it is disabled.
    bool perform(const std::vector<std::string>& path) const;
    // One line per item: dividers as "---", headers in brackets, a check mark
    // and the key equivalent where set, submenus indented.
    std::string dump() const;
    // The first item with this id, searched through submenus; none for an empty id.
    const MenuItem* item(std::string_view id) const;
};

}  // namespace view
