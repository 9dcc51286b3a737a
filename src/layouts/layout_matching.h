#pragma once
// Bringing a saved layout back: pairing each saved window with an open one (same app, then
// same title, then stacking order) and carrying each saved frame over to its display as it
// is now. Pure functions; the restore builds the open windows and calls these.
//
// Coordinates: bottom-left origin, y up, in points.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "layouts/saved_layout.h"
#include "platform/geometry.h"

namespace kesta {

// One open window offered to the matcher.
struct OpenWindow {
    std::uint32_t id = 0;  // the window-server number
    std::string bundleID;
    std::optional<std::string> title;
    // Place among the open windows of the same app, front to back, from 0.
    std::int64_t order = 0;

    friend bool operator==(const OpenWindow&, const OpenWindow&) = default;
};

struct LayoutMatch {
    std::int64_t saved = 0;    // index into the layout's windows
    std::uint32_t window = 0;  // the partner's window number

    friend bool operator==(const LayoutMatch&, const LayoutMatch&) = default;
};

struct LayoutMatcher {
    // Pairs by equal titles first (nearest order wins), then the rest by order; sorted by
    // saved index, each saved index and window number at most once.
    static std::vector<LayoutMatch> match(std::span<const LayoutWindow> saved,
                                          std::span<const OpenWindow> open);
};

struct LayoutScaling {
    // The saved frame mapped from the area it was saved in to the area now (unchanged when
    // the two agree within half a point), then kept inside the display's whole frame.
    static platform::Rect scale(const platform::Rect& frame, const platform::Rect& savedArea,
                                const platform::Rect& areaNow, const platform::Rect& displayFrame);
};

std::ostream& operator<<(std::ostream& os, const OpenWindow& w);
std::ostream& operator<<(std::ostream& os, const LayoutMatch& m);

}  // namespace kesta

template <>
struct std::hash<kesta::OpenWindow> {
    std::size_t operator()(const kesta::OpenWindow& w) const;
};
template <>
struct std::hash<kesta::LayoutMatch> {
    std::size_t operator()(const kesta::LayoutMatch& m) const;
};
