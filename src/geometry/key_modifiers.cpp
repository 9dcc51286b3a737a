#include "geometry/key_modifiers.h"

#include <string_view>

namespace kesta {

namespace {
struct Named {
    KeyModifiers member;
    std::string_view symbol;
    std::string_view name;
};
constexpr Named kOrder[] = {
    {KeyModifiers::control, "\u2303", "Control"},
    {KeyModifiers::option, "\u2325", "Option"},
    {KeyModifiers::shift, "\u21E7", "Shift"},
    {KeyModifiers::command, "\u2318", "Command"},
};
}  // namespace

std::string KeyModifiers::symbols() const {
    std::string text;
    for (const auto& n : kOrder) {
        if (contains(n.member)) text += n.symbol;
    }
    return text;
}

std::vector<std::string> KeyModifiers::symbolList() const {
    std::vector<std::string> list;
    for (const auto& n : kOrder) {
        if (contains(n.member)) list.emplace_back(n.symbol);
    }
    return list;
}

std::string KeyModifiers::names() const {
    std::string text;
    for (const auto& n : kOrder) {
        if (!contains(n.member)) continue;
        if (!text.empty()) text += "-";
        text += n.name;
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, KeyModifiers m) {
    return os << "KeyModifiers(" << m.rawValue() << " " << m.symbols() << ")";
}

}  // namespace kesta
