#pragma once
// The bar of app icons that the sibling app Orrinvel Tessel keeps along one screen edge,
// found from that app's windows and its own preferences and turned into a TesselStrip per
// screen. Main thread; no state.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>

#include "geometry/snap_screen.h"
#include "platform/geometry.h"

namespace kesta {

// One window of the sibling app's bar.
struct TesselBarWindow {
    platform::Rect bounds;  // bottom-left coordinates
    std::int64_t level = 0;
    double alpha = 1;
    friend bool operator==(const TesselBarWindow&, const TesselBarWindow&) = default;
};

// The sibling app's own settings, as far as this program needs them.
struct TesselBarSettings {
    std::optional<TesselStrip::Edge> edge;
    std::optional<double> iconSize;
    bool autohide = false;
    friend bool operator==(const TesselBarSettings&, const TesselBarSettings&) = default;
};

// The rules that turn the bar's windows into strips.
struct TesselRoom {
    static constexpr double defaultIconSize = 48;  // without an icon-size setting
    static constexpr double margin = 28;           // added to the icon size: the thickest band
    static constexpr double tolerance = 2;         // how far a bar may sit from an edge

    // The strips by screen index (frames bottom-left, in index order); `barLevel` is the
    // level the bar's windows have (the Dock's plus 1).
    static std::map<int, TesselStrip> strips(std::span<const TesselBarWindow> windows,
                                             const TesselBarSettings& settings,
                                             std::span<const platform::Rect> screenFrames, std::int64_t barLevel);
    // The screen and edge a bar window lies on, if any.
    static std::optional<std::pair<int, TesselStrip::Edge>> screenAndEdge(
        const platform::Rect& bounds, std::optional<TesselStrip::Edge> settingsEdge,
        std::span<const platform::Rect> screenFrames);
};

// The sibling app's strips; empty when it does not run.
std::map<int, TesselStrip> readTesselStrips(std::span<const platform::Rect> screenFrames, double primaryHeight);
// Its settings from its preference domain ("edge", "iconSize", "autohide").
TesselBarSettings readTesselBarSettings(const std::string& bundleIdentifier);

std::ostream& operator<<(std::ostream& os, const TesselBarWindow& w);
std::ostream& operator<<(std::ostream& os, const TesselBarSettings& s);

}  // namespace kesta

template <>
struct std::hash<kesta::TesselBarWindow> {
    std::size_t operator()(const kesta::TesselBarWindow& w) const;
};
template <>
struct std::hash<kesta::TesselBarSettings> {
    std::size_t operator()(const kesta::TesselBarSettings& s) const;
};
