#include "engine/window_rules.h"

#include "geometry/hashing.h"

namespace kesta {

namespace {

struct Texts {
    std::string_view raw;
    std::string_view sentence;
};
constexpr std::array<Texts, 6> kTexts = {{
    {"unknown", "The app didn\u2019t say what this window is"},
    {"notStandard", "Dialogs, sheets and panels stay where they are"},
    {"aboveNormalLevel", "Windows that float above the rest stay where they are"},
    {"cannotMove", "This window can\u2019t be moved"},
    {"minimized", "The window is minimised"},
    {"fullScreen", "The window is in full screen"},
}};

}  // namespace

WindowTraits WindowTraits::standard() {
    return WindowTraits{std::string(WindowRules::standardRole),
                        std::string(WindowRules::standardSubrole),
                        0,
                        true,
                        true,
                        false,
                        false};
}

const std::array<SnapRefusal, 6>& SnapRefusal::allCases() {
    static constexpr std::array<SnapRefusal, 6> cases = {unknown,    notStandard, aboveNormalLevel,
                                                         cannotMove, minimized,   fullScreen};
    return cases;
}

std::optional<SnapRefusal> SnapRefusal::parse(std::string_view raw) {
    for (SnapRefusal r : allCases())
        if (r.rawValue() == raw) return r;
    return std::nullopt;
}

std::string_view SnapRefusal::rawValue() const {
    return kTexts[value_].raw;
}

std::string_view SnapRefusal::sentence() const {
    return kTexts[value_].sentence;
}

std::optional<SnapRefusal> WindowRules::windowRefusal(const WindowTraits& t) {
    if (t.isMinimized) return SnapRefusal::minimized;
    if (t.isFullScreen) return SnapRefusal::fullScreen;
    if (!t.role || !t.subrole) return SnapRefusal::unknown;
    if (*t.role != standardRole) return SnapRefusal::notStandard;
    if (*t.subrole != standardSubrole) return SnapRefusal::notStandard;
    if (t.level && *t.level != 0) return SnapRefusal::aboveNormalLevel;
    if (!t.positionSettable) return SnapRefusal::cannotMove;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, SnapRefusal refusal) {
    return os << refusal.rawValue();
}

std::ostream& operator<<(std::ostream& os, const WindowTraits& t) {
    auto text = [&](const std::optional<std::string>& s) -> std::ostream& {
        return s ? os << '"' << *s << '"' : os << "none";
    };
    os << "WindowTraits(role ";
    text(t.role) << ", subrole ";
    text(t.subrole) << ", level ";
    if (t.level) {
        os << *t.level;
    } else {
        os << "none";
    }
    return os << ", position " << (t.positionSettable ? "settable" : "fixed") << ", size "
              << (t.sizeSettable ? "settable" : "fixed") << (t.isMinimized ? ", minimised" : "")
              << (t.isFullScreen ? ", full screen" : "") << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::WindowTraits>::operator()(const kesta::WindowTraits& t) const {
    std::size_t seed = 0;
    auto optional = [&](const auto& value) {
        kesta::hashField(seed, value.has_value());
        if (value) kesta::hashField(seed, *value);
    };
    optional(t.role);
    optional(t.subrole);
    optional(t.level);
    kesta::hashField(seed, t.positionSettable);
    kesta::hashField(seed, t.sizeSettable);
    kesta::hashField(seed, t.isMinimized);
    kesta::hashField(seed, t.isFullScreen);
    return seed;
}
