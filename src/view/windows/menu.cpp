#include "view/windows/menu.h"

#include <cctype>

#include "platform/events.h"
#include "view/input.h"

namespace view {

namespace {

constexpr std::uint64_t kEquivalentMask = platform::EventModifierFlags::command | platform::EventModifierFlags::shift |
                                          platform::EventModifierFlags::option | platform::EventModifierFlags::control;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const MenuItem* find(const std::vector<MenuItem>& items, const KeyPress& key) {
    for (const auto& item : items) {
        if (item.kind != MenuItem::Kind::action) continue;
        if (!item.submenu.empty()) {
            if (const MenuItem* f = find(item.submenu, key)) return f;
            continue;
        }
        if (item.enabled && !item.keyEquivalent.empty() && lower(item.keyEquivalent) == lower(key.characters) &&
            (key.modifiers & kEquivalentMask) == (item.keyModifiers & kEquivalentMask))
            return &item;
    }
    return nullptr;
}

std::string modifierText(std::uint64_t m) {
    using namespace platform::EventModifierFlags;
    std::string s;
    if (m & control) s += "⌃";
    if (m & option) s += "⌥";
    if (m & shift) s += "⇧";
    if (m & command) s += "⌘";
    return s;
}

void dumpItems(const std::vector<MenuItem>& items, int depth, std::string& out) {
    for (const auto& item : items) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        switch (item.kind) {
            case MenuItem::Kind::divider:
                out += "---";
                break;
            case MenuItem::Kind::header:
                out += "[" + item.title + "]";
                break;
            case MenuItem::Kind::action:
                out += (item.checked ? "✓ " : "") + item.title;
                if (!item.keyEquivalent.empty()) out += "  " + modifierText(item.keyModifiers) + item.keyEquivalent;
                if (!item.enabled) out += " (disabled)";
                break;
        }
        out += "\n";
        dumpItems(item.submenu, depth + 1, out);
    }
}

}  // namespace

const MenuItem* Menu::itemForKey(const KeyPress& key) const {
    if (key.characters.empty()) return nullptr;
    return find(items, key);
}

bool Menu::perform(const std::vector<std::string>& path) const {
    const std::vector<MenuItem>* level = &items;
    const MenuItem* hit = nullptr;
    for (const auto& title : path) {
        hit = nullptr;
        for (const auto& item : *level)
            if (item.kind == MenuItem::Kind::action && item.title == title) hit = &item;
        if (!hit) return false;
        level = &hit->submenu;
    }
    if (!hit || !hit->enabled || !hit->action) return false;
    hit->action();
    return true;
}

namespace {
const MenuItem* findID(const std::vector<MenuItem>& items, std::string_view id) {
    for (const auto& item : items) {
        if (item.id == id) return &item;
        if (const MenuItem* f = findID(item.submenu, id)) return f;
    }
    return nullptr;
}
}  // namespace

const MenuItem* Menu::item(std::string_view id) const { return id.empty() ? nullptr : findID(items, id); }

std::string Menu::dump() const {
    std::string out;
    dumpItems(items, 0, out);
    return out;
}

}  // namespace view
