#pragma once
// The values that cross the snap calculator's boundary: the request (what to do with which
// window on which screens, what the program last did to it, what it accepts and the user's
// settings), the result, and the record the snap history keeps between presses.
//
// Coordinates: bottom-left screen coordinates, y growing upwards, in points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/repeat_mode.h"
#include "geometry/size_limits.h"
#include "geometry/snap_screen.h"
#include "geometry/sub_action.h"
#include "geometry/window_action.h"
#include "platform/geometry.h"

namespace kesta {

struct SnapSettings {
    // Kept between windows and from the usable area's edges, in points.
    double gap = 0;
    RepeatMode repeatMode = RepeatMode::cycleSizes;
    // The share of the usable area that almostMaximize takes; outside (0, 1] means 0.9.
    double almostMaximizeShare = 0.9;
    // How much larger and smaller change each side; 0 or less means 30.
    double sizeStep = 30;

    // {"gap", "repeatMode", "almostMaximizeShare", "sizeStep"}, all required to decode.
    nlohmann::ordered_json toJson() const;
    static std::optional<SnapSettings> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const SnapSettings&, const SnapSettings&) = default;
};

// What the program last did to one window.
struct SnapRecord {
    // The action the result reported (not always the one asked for).
    WindowAction action;
    std::optional<SubAction> subAction;
    // Where the window was put (or already was).
    platform::Rect rect;
    // How many times in a row the action was applied: 1 the first time.
    std::int64_t count = 1;

    // {"action", "subAction" (left out when absent), "rect", "count"}.
    nlohmann::ordered_json toJson() const;
    static std::optional<SnapRecord> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const SnapRecord&, const SnapRecord&) = default;
};

struct SnapRequest {
    WindowAction action;
    // The window's current frame.
    platform::Rect window;
    // Every screen, in the engine's order.
    std::vector<SnapScreen> screens;
    // The screen to work on; none means the screen that holds the window.
    std::optional<int> screenIndex;
    // The window's last snap while it still sits where that snap put it.
    std::optional<SnapRecord> last;
    // Where `restore` goes back to. The engine answers restore from the snap history
    // itself and passes none.
    std::optional<platform::Rect> restoreRect;
    std::optional<SizeLimits> limits;
    // False when the window's size cannot be set: it then keeps its current size.
    bool resizable = true;
    SnapSettings settings;
};

struct SnapResult {
    // The frame to give the window: after gaps, size limits and keeping inside `bounds`.
    platform::Rect rect;
    // After the gap step, before size limits and keeping inside (restore: its rectangle).
    platform::Rect calculated;
    int screenIndex = 0;
    // The action actually applied: center can report maximize, a display jump of a
    // maximised window maximize, and halves and nudges repeated across displays the
    // opposite side.
    WindowAction action;
    std::optional<SubAction> subAction;
    // The area the window must stay inside: the usable area of the result's screen (for
    // center, with the Stage Manager strip left in).
    platform::Rect bounds;

    // What the move is called: "Centre two-thirds" for that action, else the
    // sub-action's title when there is one, else the action's.
    std::string_view title() const;

    friend bool operator==(const SnapResult&, const SnapResult&) = default;
};

std::ostream& operator<<(std::ostream& os, const SnapSettings& s);
std::ostream& operator<<(std::ostream& os, const SnapRecord& r);
std::ostream& operator<<(std::ostream& os, const SnapResult& r);

}  // namespace kesta

template <>
struct std::hash<kesta::SnapSettings> {
    std::size_t operator()(const kesta::SnapSettings& s) const;
};
template <>
struct std::hash<kesta::SnapRecord> {
    std::size_t operator()(const kesta::SnapRecord& r) const;
};
template <>
struct std::hash<kesta::SnapResult> {
    std::size_t operator()(const kesta::SnapResult& r) const;
};
