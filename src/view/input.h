#pragma once
// Input handlers of views, and the events a host hands them.
//
// A host routes a pointer event by hit testing: the deepest element under the
// point that takes hits, then its ancestors. Every handler on that chain sees
// hover changes; the nearest one with a press, tap or drag handler takes the
// press and keeps it (it sees the drags and the release wherever the pointer
// goes). Locations given to handlers are in the handler's own coordinates (its
// frame's origin at 0, 0). Keys go to the focused view and its ancestors, or,
// when no view is focused, to every key handler in drawing order until one takes
// the key. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events.h"
#include "view/binding.h"
#include "view/view.h"

namespace view {

// The platform's key codes of the keys the views care about.
namespace KeyCode {
inline constexpr std::uint16_t a = 0, c = 8, v = 9, x = 7, z = 6;
inline constexpr std::uint16_t returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53;
inline constexpr std::uint16_t forwardDelete = 117, home = 115, end = 119, pageUp = 116, pageDown = 121;
inline constexpr std::uint16_t leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
}  // namespace KeyCode

struct KeyPress {
    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;  // the platform's modifier flags (events.h)
    std::string characters;       // what the key types, if anything
};

struct DragValue {
    Point startLocation;
    Point location;
    Size translation() const {
        return {location.x - startLocation.x, location.y - startLocation.y};
    }
};

// A drag starts once the pointer has moved `minimumDistance` from where it was
// pressed (in the handler's coordinates).
struct DragGesture {
    double minimumDistance = 10;
    std::function<void(const DragValue&)> onChanged;
    std::function<void(const DragValue&)> onEnded;
};

// One scroll-wheel or trackpad step, as the platform gives it. A positive `y`
// moves the content down (shows what lies above), as a wheel turned away from
// the user does with the platform's natural direction off; precise deltas are
// points (a trackpad, a smooth wheel), the others lines of a wheel's notches.
// Trackpad steps carry the gesture's phase; the momentum after the fingers
// leave comes as further steps with a momentum phase.
struct ScrollDelta {
    double x = 0;
    double y = 0;
    bool precise = false;
    platform::EventPhase phase = platform::EventPhase::none;
    platform::EventPhase momentumPhase = platform::EventPhase::none;
    friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;
};

// The points a scroll view moves for one line of a wheel.
inline constexpr double kLineScroll = 10;

struct InputHandlers {
    std::function<void(bool)> hover;                              // entered / left
    std::function<void(std::optional<Point>)> continuousHover;   // location; none: left
    std::function<void(bool)> press;  // pressed while the pointer is down on it and inside it
    std::function<void()> tap;        // released inside after a press that did not drag
    std::function<void(Point)> secondaryClick;  // right button, in local coordinates
    std::optional<DragGesture> drag;
    std::function<bool(const ScrollDelta&)> scroll;  // true: taken
    std::function<bool(const KeyPress&)> keyDown;      // true: taken
    std::function<bool(const std::string&)> textInput;  // true: taken
    // An action sent down the responder chain (the Edit menu's "undo", "copy", …);
    // true: performed.
    std::function<bool(std::string_view)> action;
    // A view that can be focused: a click in it focuses it; the binding says and
    // sets whether it is focused.
    std::optional<Binding<bool>> focus;
    // Above 0: the scroll views around the view move to show it once for this
    // token. A host shows the first view it finds whose token is above the last
    // one it showed, so a rebuilt list does not jump back after the user scrolls.
    std::uint64_t revealToken = 0;
};

View withInput(View content, InputHandlers handlers);
inline View onHover(View v, std::function<void(bool)> f) {
    return withInput(std::move(v), {.hover = std::move(f)});
}
inline View onContinuousHover(View v, std::function<void(std::optional<Point>)> f) {
    return withInput(std::move(v), {.continuousHover = std::move(f)});
}
inline View onTapGesture(View v, std::function<void()> f) {
    return withInput(std::move(v), {.tap = std::move(f)});
}
inline View onDrag(View v, DragGesture g) {
    return withInput(std::move(v), {.drag = std::move(g)});
}
inline View onKeyDown(View v, std::function<bool(const KeyPress&)> f) {
    return withInput(std::move(v), {.keyDown = std::move(f)});
}
inline View focused(View v, Binding<bool> focus) {
    return withInput(std::move(v), {.focus = std::move(focus)});
}
// A view to bring into sight once per new token (a row a search found); 0: none.
inline View scrollTarget(View v, std::uint64_t token) {
    if (token == 0) return v;
    return withInput(std::move(v), {.revealToken = token});
}

// What a host receives from its window.
struct PointerEvent {
    enum class Kind { move, down, drag, up, rightDown, rightUp, scroll, exit };
    Kind kind = Kind::move;
    Point location;  // host coordinates
    std::uint64_t modifiers = 0;
    ScrollDelta scroll;  // for Kind::scroll
};

}  // namespace view

namespace view {
// The handlers of an element made by withInput, or null.
const InputHandlers* inputHandlers(const Element& e);
}  // namespace view
