#pragma once
// What one read of another application's windows tells: one window as read, and all
// windows of an application. Frames are in Accessibility coordinates (origin at the top
// left of the primary screen, y growing downwards).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace kesta {

struct WindowSnapshot {
    std::uint32_t windowID = 0;  // never 0
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    // Present only when both position and size were read.
    std::optional<platform::Rect> frame;
    bool isMinimized = false;   // false when unreadable
    bool isFullScreen = false;  // false when unreadable
    bool positionSettable = false;
    bool sizeSettable = false;

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

struct AppScan {
    std::int32_t pid = 0;
    // In the order the application lists them.
    std::vector<WindowSnapshot> windows;
    std::optional<std::uint32_t> focusedWindowID;
    // The application answered the window-list request.
    bool answered = false;
    double duration = 0;  // seconds the scan took

    // What a scan that got no answer (or never ran) gives.
    static AppScan noAnswer(std::int32_t pid) { return AppScan{pid, {}, std::nullopt, false, 0}; }

    friend bool operator==(const AppScan&, const AppScan&) = default;
};

std::ostream& operator<<(std::ostream& os, const WindowSnapshot& s);
std::ostream& operator<<(std::ostream& os, const AppScan& s);

}  // namespace kesta
