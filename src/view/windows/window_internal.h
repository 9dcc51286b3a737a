#pragma once
// Helpers the window, status item and application sources share: coordinate
// flips between the application layer and the window server, and style tests.
// Internal to view/windows.

#include <cstdint>
#include <string>

#include "platform/screens.h"
#include "platform/geometry.h"

namespace view::windows_detail {

// The top of the primary screen, where the window server's y = 0 lies.
inline double primaryHeight() {
    auto s = platform::screens();
    return s.empty() ? 0 : s.front().frame.maxY();
}

// A bottom-left global rect in the window server's top-left coordinates.
inline platform::Rect toTopLeft(platform::Rect r) {
    return {r.minX(), primaryHeight() - r.maxY(), r.width(), r.height()};
}

inline bool hasStyle(std::uint32_t mask, std::uint32_t bit) {
    return (mask & bit) != 0;
}

// Records a frame under an autosave name and tells the listener.
void saveAutosave(const std::string& name, platform::Rect frame);

}  // namespace view::windows_detail
