#pragma once
// Test helpers for the snap calculator: screens, a desk of them with settings, and a
// presser that feeds each result back as the window's last snap, the way the engine does
// while the window stays where it was put.

#include <optional>
#include <string>
#include <vector>

#include "geometry/snap_calculator.h"

namespace kesta::testing_support {

inline SnapScreen makeScreen(std::string id, platform::Rect frame, platform::Rect visible) {
    SnapScreen s;
    s.id = std::move(id);
    s.frame = frame;
    s.visibleFrame = visible;
    return s;
}

// A screen whose usable area is exactly `area`.
inline SnapScreen areaScreen(platform::Rect area) {
    return makeScreen("area", area, area);
}

// The three screens of the display examples: A (the primary), B to its right and C to its
// left, so the reading order is C, A, B.
inline std::vector<SnapScreen> threeScreens() {
    return {makeScreen("A", {0, 0, 1440, 900}, {0, 0, 1440, 875}),
            makeScreen("B", {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}),
            makeScreen("C", {-1000, 100, 1000, 700}, {-1000, 100, 1000, 700})};
}

struct Desk {
    std::vector<SnapScreen> screens;
    SnapSettings settings;
    std::optional<SizeLimits> limits;
    bool resizable = true;

    std::optional<SnapResult> calculate(WindowAction action, platform::Rect window,
                                        std::optional<SnapRecord> last = std::nullopt,
                                        std::optional<int> screen = std::nullopt) const {
        return SnapCalculator::calculate(SnapRequest{action, window, screens, screen, last,
                                                     std::nullopt, limits, resizable, settings});
    }
};

struct Presser {
    const Desk& desk;
    platform::Rect window;
    std::optional<SnapRecord> last;

    std::optional<SnapResult> press(WindowAction action) {
        auto result = desk.calculate(action, window, last);
        if (!result) return result;
        const std::int64_t count = last && last->action == result->action ? last->count + 1 : 1;
        last = SnapRecord{result->action, result->subAction, result->rect, count};
        window = result->rect;
        return result;
    }
};

}  // namespace kesta::testing_support
