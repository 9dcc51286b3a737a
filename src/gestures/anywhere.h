#pragma once
// Move and resize from anywhere: with the chosen modifier keys held, a left-button drag
// anywhere in another app's window moves it and a right-button drag resizes it from the
// corner nearest to where the drag began.
//
// This is the pure model: the vocabulary of tap events, the user's settings, the gate that
// the event tap consults for every mouse event on its own thread, and the corner-resize
// arithmetic the main thread applies. No platform calls, no threads.
//
// Coordinates: the window server's space, origin top-left of the main display, y growing
// downwards ("top" is the smaller y).

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

#include "geometry/key_modifiers.h"
#include "platform/geometry.h"

namespace kesta {

// The mouse button of a tap event: left starts a move, right a resize.
class PointerButton {
  public:
    enum Value { left, right };

    constexpr PointerButton(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<PointerButton, 2>& allCases();
    static std::optional<PointerButton> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

class PointerPhase {
  public:
    enum Value { down, dragged, up };

    constexpr PointerPhase(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<PointerPhase, 3>& allCases();
    static std::optional<PointerPhase> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

class AnywhereKind {
  public:
    enum Value { move, resize };

    constexpr AnywhereKind(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<AnywhereKind, 2>& allCases();
    static std::optional<AnywhereKind> parse(std::string_view raw);
    std::string_view rawValue() const;

  private:
    Value value_;
};

// The corner a resize drags. The numbering is 2 × bottom + right.
class ResizeCorner {
  public:
    enum Value { topLeft, topRight, bottomLeft, bottomRight };

    constexpr ResizeCorner(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const std::array<ResizeCorner, 4>& allCases();
    static std::optional<ResizeCorner> parse(std::string_view raw);
    std::string_view rawValue() const;
    bool isBottom() const { return value_ == bottomLeft || value_ == bottomRight; }
    bool isRight() const { return value_ == topRight || value_ == bottomRight; }

  private:
    Value value_;
};

// The user's settings. A default value is what the preferences give when nothing is
// stored: on, with Control and Option.
struct AnywhereSettings {
    static constexpr KeyModifiers defaultModifiers{3};
    // The sets the settings page offers, in its order.
    static const std::array<KeyModifiers, 5>& modifierChoices();

    bool isOn = true;
    // The exact set that must be held when a drag begins; empty never starts a gesture.
    KeyModifiers modifiers = defaultModifiers;

    friend bool operator==(const AnywhereSettings&, const AnywhereSettings&) = default;
};

// What the gate reports for one tap event.
class AnywhereEvent {
  public:
    enum class Case { began, moved, ended };

    static AnywhereEvent began(AnywhereKind kind, PointerButton button) {
        return AnywhereEvent(Case::began, kind, button);
    }
    static AnywhereEvent moved() { return AnywhereEvent(Case::moved); }
    static AnywhereEvent ended() { return AnywhereEvent(Case::ended); }

    Case kindOfEvent() const { return case_; }
    // Set only for `began`.
    std::optional<AnywhereKind> kind() const;
    std::optional<PointerButton> button() const;

    friend bool operator==(const AnywhereEvent& a, const AnywhereEvent& b);

  private:
    explicit AnywhereEvent(Case c, AnywhereKind kind = AnywhereKind::move,
                           PointerButton button = PointerButton::left)
        : case_(c), kind_(kind), button_(button) {}

    Case case_;
    AnywhereKind kind_;
    PointerButton button_;
};

// The per-event decision state of the event tap. It belongs to the tap and is read and
// changed under the tap's lock. At most one gesture is under way; once begun, a gesture
// ignores later modifier changes and the on/off setting.
struct AnywhereGate {
    struct Gesture {
        AnywhereKind kind;
        PointerButton button;
        friend bool operator==(const Gesture&, const Gesture&) = default;
    };

    struct Decision {
        // True: the caller swallows the tap event.
        bool keep = false;
        std::optional<AnywhereEvent> event;
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // Answers whether a window that may be moved lies under the pointer. It may be as
    // costly as a window-server lookup: the gate asks at most once per event, and only
    // for a press that could start a gesture.
    using WindowCheck = std::function<bool()>;

    AnywhereSettings settings;
    std::optional<Gesture> active;

    AnywhereGate() = default;
    explicit AnywhereGate(AnywhereSettings s) : settings(s) {}

    Decision handle(PointerPhase phase, PointerButton button, KeyModifiers held,
                    const WindowCheck& windowCheck);
    // Drops the gesture under way (the tap's stop).
    void reset() { active.reset(); }
};

struct AnywhereGeometry {
    // A resize never makes a window smaller than this.
    static constexpr platform::Size minimumSize{160, 100};

    // The corner nearest to the point; a point on a centre line counts as bottom or right.
    static ResizeCorner corner(platform::Point point, const platform::Rect& frame);

    // The frame at the gesture's start with the dragged corner moved by the pointer's
    // offset from where the gesture began (never accumulated); the opposite corner stays
    // and the window keeps at least `minimum`. Edges are rounded (halves away from zero).
    static platform::Rect resized(const platform::Rect& start, ResizeCorner corner, double dx,
                                  double dy, platform::Size minimum);

    // The frame moved by the offset, its origin rounded; the size stays exactly.
    static platform::Rect moved(const platform::Rect& frame, double dx, double dy);
};

std::ostream& operator<<(std::ostream& os, PointerButton b);
std::ostream& operator<<(std::ostream& os, PointerPhase p);
std::ostream& operator<<(std::ostream& os, AnywhereKind k);
std::ostream& operator<<(std::ostream& os, ResizeCorner c);
std::ostream& operator<<(std::ostream& os, const AnywhereSettings& s);
std::ostream& operator<<(std::ostream& os, const AnywhereEvent& e);
std::ostream& operator<<(std::ostream& os, const AnywhereGate::Gesture& g);
std::ostream& operator<<(std::ostream& os, const AnywhereGate::Decision& d);

}  // namespace kesta

template <>
struct std::hash<kesta::AnywhereSettings> {
    std::size_t operator()(const kesta::AnywhereSettings& s) const;
};
template <>
struct std::hash<kesta::AnywhereEvent> {
    std::size_t operator()(const kesta::AnywhereEvent& e) const;
};
