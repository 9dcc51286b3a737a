#include "gestures/anywhere.h"

#include <algorithm>
#include <string>

#include "geometry/hashing.h"

namespace kesta {

using platform::Rect;
using platform::roundHalfAwayFromZero;

namespace {

constexpr std::array<std::string_view, 2> kButtonRaw = {"left", "right"};
constexpr std::array<std::string_view, 3> kPhaseRaw = {"down", "dragged", "up"};
constexpr std::array<std::string_view, 2> kKindRaw = {"move", "resize"};
constexpr std::array<std::string_view, 4> kCornerRaw = {"topLeft", "topRight", "bottomLeft",
                                                        "bottomRight"};

template <class T, std::size_t N>
std::optional<T> parseAmong(const std::array<T, N>& cases, std::string_view raw) {
    for (T c : cases) {
        if (c.rawValue() == raw) return c;
    }
    return std::nullopt;
}

}  // namespace

const std::array<PointerButton, 2>& PointerButton::allCases() {
    static constexpr std::array<PointerButton, 2> cases = {left, right};
    return cases;
}
std::optional<PointerButton> PointerButton::parse(std::string_view raw) {
    return parseAmong(allCases(), raw);
}
std::string_view PointerButton::rawValue() const {
    return kButtonRaw[value_];
}

const std::array<PointerPhase, 3>& PointerPhase::allCases() {
    static constexpr std::array<PointerPhase, 3> cases = {down, dragged, up};
    return cases;
}
std::optional<PointerPhase> PointerPhase::parse(std::string_view raw) {
    return parseAmong(allCases(), raw);
}
std::string_view PointerPhase::rawValue() const {
    return kPhaseRaw[value_];
}

const std::array<AnywhereKind, 2>& AnywhereKind::allCases() {
    static constexpr std::array<AnywhereKind, 2> cases = {move, resize};
    return cases;
}
std::optional<AnywhereKind> AnywhereKind::parse(std::string_view raw) {
    return parseAmong(allCases(), raw);
}
std::string_view AnywhereKind::rawValue() const {
    return kKindRaw[value_];
}

const std::array<ResizeCorner, 4>& ResizeCorner::allCases() {
    static constexpr std::array<ResizeCorner, 4> cases = {topLeft, topRight, bottomLeft,
                                                          bottomRight};
    return cases;
}
std::optional<ResizeCorner> ResizeCorner::parse(std::string_view raw) {
    return parseAmong(allCases(), raw);
}
std::string_view ResizeCorner::rawValue() const {
    return kCornerRaw[value_];
}

const std::array<KeyModifiers, 5>& AnywhereSettings::modifierChoices() {
    static constexpr std::array<KeyModifiers, 5> choices = {
        KeyModifiers{3}, KeyModifiers{9}, KeyModifiers{10}, KeyModifiers{11}, KeyModifiers{5}};
    return choices;
}

std::optional<AnywhereKind> AnywhereEvent::kind() const {
    if (case_ != Case::began) return std::nullopt;
    return kind_;
}

std::optional<PointerButton> AnywhereEvent::button() const {
    if (case_ != Case::began) return std::nullopt;
    return button_;
}

bool operator==(const AnywhereEvent& a, const AnywhereEvent& b) {
    if (a.case_ != b.case_) return false;
    if (a.case_ != AnywhereEvent::Case::began) return true;
    return a.kind_ == b.kind_ && a.button_ == b.button_;
}

AnywhereGate::Decision AnywhereGate::handle(PointerPhase phase, PointerButton button,
                                            KeyModifiers held, const WindowCheck& windowCheck) {
    const bool sameButton = active && active->button == button;
    switch (phase) {
        case PointerPhase::down: {
            if (sameButton) {
                // A second press of the gesture's own button ends it.
                active.reset();
                return {true, AnywhereEvent::ended()};
            }
            if (active) return {};  // the other button passes through
            // Cheap tests first: the window check is the costly one.
            if (!settings.isOn || settings.modifiers.isEmpty() || held != settings.modifiers) {
                return {};
            }
            if (!windowCheck || !windowCheck()) return {};
            AnywhereKind kind =
                button == PointerButton::left ? AnywhereKind::move : AnywhereKind::resize;
            active = Gesture{kind, button};
            return {true, AnywhereEvent::began(kind, button)};
        }
        case PointerPhase::dragged:
            if (sameButton) return {true, AnywhereEvent::moved()};
            return {};
        case PointerPhase::up:
            if (sameButton) {
                active.reset();
                return {true, AnywhereEvent::ended()};
            }
            return {};
    }
    return {};
}

ResizeCorner AnywhereGeometry::corner(platform::Point point, const Rect& frame) {
    const Rect f = frame.standardized();
    const bool bottom = point.y >= f.midY();
    const bool right = point.x >= f.midX();
    return static_cast<ResizeCorner::Value>(2 * int(bottom) + int(right));
}

Rect AnywhereGeometry::resized(const Rect& start, ResizeCorner corner, double dx, double dy,
                               platform::Size minimum) {
    const Rect f = start.standardized();
    double left = f.minX(), right = f.maxX(), top = f.minY(), bottom = f.maxY();
    if (corner.isRight()) {
        right = std::max(f.maxX() + dx, f.minX() + minimum.width);
    } else {
        left = std::min(f.maxX() - minimum.width, f.minX() + dx);
    }
    if (corner.isBottom()) {
        bottom = std::max(f.maxY() + dy, f.minY() + minimum.height);
    } else {
        top = std::min(f.maxY() - minimum.height, f.minY() + dy);
    }
    // The size comes from the unrounded edges.
    return Rect{roundHalfAwayFromZero(left), roundHalfAwayFromZero(top),
                roundHalfAwayFromZero(right - left), roundHalfAwayFromZero(bottom - top)};
}

Rect AnywhereGeometry::moved(const Rect& frame, double dx, double dy) {
    const Rect f = frame.standardized();
    return Rect{roundHalfAwayFromZero(f.minX() + dx), roundHalfAwayFromZero(f.minY() + dy),
                f.size.width, f.size.height};
}

std::ostream& operator<<(std::ostream& os, PointerButton b) {
    return os << b.rawValue();
}
std::ostream& operator<<(std::ostream& os, PointerPhase p) {
    return os << p.rawValue();
}
std::ostream& operator<<(std::ostream& os, AnywhereKind k) {
    return os << k.rawValue();
}
std::ostream& operator<<(std::ostream& os, ResizeCorner c) {
    return os << c.rawValue();
}

std::ostream& operator<<(std::ostream& os, const AnywhereSettings& s) {
    return os << "AnywhereSettings(" << (s.isOn ? "on" : "off") << ", " << s.modifiers << ")";
}

std::ostream& operator<<(std::ostream& os, const AnywhereEvent& e) {
    switch (e.kindOfEvent()) {
        case AnywhereEvent::Case::began:
            return os << "began(" << *e.kind() << ", " << *e.button() << ")";
        case AnywhereEvent::Case::moved:
            return os << "moved";
        case AnywhereEvent::Case::ended:
            return os << "ended";
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const AnywhereGate::Gesture& g) {
    return os << "(" << g.kind << ", " << g.button << ")";
}

std::ostream& operator<<(std::ostream& os, const AnywhereGate::Decision& d) {
    os << "Decision(" << (d.keep ? "keep" : "pass") << ", ";
    if (d.event) {
        os << *d.event;
    } else {
        os << "no event";
    }
    return os << ")";
}

}  // namespace kesta

std::size_t std::hash<kesta::AnywhereSettings>::operator()(const kesta::AnywhereSettings& s) const {
    std::size_t seed = 0;
    kesta::hashField(seed, s.isOn);
    kesta::hashField(seed, s.modifiers);
    return seed;
}

std::size_t std::hash<kesta::AnywhereEvent>::operator()(const kesta::AnywhereEvent& e) const {
    // 0 and the kind's and button's raw names for began, 1 for moved, 2 for ended.
    std::size_t seed = 0;
    switch (e.kindOfEvent()) {
        case kesta::AnywhereEvent::Case::began:
            kesta::hashField(seed, 0);
            kesta::hashField(seed, e.kind()->rawValue());
            kesta::hashField(seed, e.button()->rawValue());
            break;
        case kesta::AnywhereEvent::Case::moved:
            kesta::hashField(seed, 1);
            break;
        case kesta::AnywhereEvent::Case::ended:
            kesta::hashField(seed, 2);
            break;
    }
    return seed;
}
